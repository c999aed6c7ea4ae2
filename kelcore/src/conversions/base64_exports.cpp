// Base64 encoding and decoding over the runtime's codec; this layer fixes
// the padding rules, the buffer sizes and what a caller's buffer receives.
#include <plbase64.h>
#include <string.h>

#include "kel/conversions.h"
#include "kel/memory.h"

// A zero length means that source is zero-terminated and gets measured; a null source encodes as
// empty text. Only an allocated result gets a closing zero, not the caller's buffer.
KEL_API(char*) KEL_Base64Encode(const char* source, uint32 length, char* destination) {
  if (!source)
    length = 0;
  else if (length == 0)
    length = static_cast<uint32>(strlen(source));
  // Each started group of three bytes gives four characters: 4 bytes give (4 + 2) / 3 * 4 = 8. The
  // sum is 64-bit because it can pass the uint32 range.
  const uint64 encoded = (static_cast<uint64>(length) + 2) / 3 * 4;
  char* result = destination;
  if (!result) {
    if (encoded + 1 > 0xFFFFFFFFu) return nullptr;
    result = static_cast<char*>(KEL_Alloc(static_cast<uint32>(encoded + 1)));
    if (!result) return nullptr;
    result[encoded] = 0;
  }
  // PL_Base64Encode would take a zero length as a request to measure source itself.
  if (length) PL_Base64Encode(source, length, result);
  return result;
}

KEL_API(char*) KEL_Base64Decode(const char* source, uint32 length, char* destination) {
  if (!source) return nullptr;
  if (length == 0) length = static_cast<uint32>(strlen(source));
  if (length % 4 == 0 && length && source[length - 1] == '=') {
    --length;
    if (source[length - 1] == '=') --length;
  }
  if (length % 4 == 1) return nullptr;
  // Padding is gone by now: 8 characters ending in "==" leave 6, which give 3 + 2 * 3 / 4 = 4
  // bytes.
  const uint32 decoded = length / 4 * 3 + length % 4 * 3 / 4;
  char* result = destination;
  if (!result) {
    result = static_cast<char*>(KEL_Alloc(decoded + 1));
    if (!result) return nullptr;
    result[decoded] = 0;
  }
  if (length && !PL_Base64Decode(source, length, result)) {
    // Only a buffer allocated here is freed; the caller's stays the caller's.
    if (!destination) KEL_Free(result);
    return nullptr;
  }
  return result;
}
