// Character offsets and byte offsets in UTF-8 texts.
#include <string.h>

#include "kel/conversions.h"
#include "conversions/utf8_walk.h"

using namespace kelcore;

KEL_API(int32) KEL_GetUTF8ByteOffset(const char* text, int32 count) {
  if (count < 0) return -1;
  const char* p = text;
  for (int32 i = 0; i < count; ++i) {
    if (*p == 0) return -1;
    p = Utf8Next(p, nullptr);
  }
  return static_cast<int32>(p - text);
}

KEL_API(int32) KEL_GetUTF8ByteOffset2(const char* text, int32 count, int32 byteLength) {
  if (count < 0) return -1;
  if (byteLength < 0) byteLength = static_cast<int32>(strlen(text));
  const char* end = text + byteLength;
  const char* p = text;
  for (int32 i = 0; i < count; ++i) {
    if (p >= end) return -1;
    p = Utf8Next(p, end);
  }
  return static_cast<int32>(p - text);
}

KEL_API(int32) KEL_UTF8PtrToOffset(const char* start, const char* position) {
  if (position < start) return -KEL_UTF8PtrToOffset(position, start);
  int32 offset = 0;
  for (const char* p = start; p < position; ++offset) p += KEL_UTF8_Skip[static_cast<uint8>(*p)];
  return offset;
}

KEL_API(const char*) KEL_UTF8OffsetToPtr(const char* pointer, int32 offset) {
  if (offset > 0) {
    while (offset--) pointer = Utf8Next(pointer, nullptr);
    return pointer;
  }
  // Back as many bytes as characters remain, then to the first byte there;
  // each byte is at most one character, so this never overshoots.
  while (offset) {
    const char* from = pointer;
    pointer += offset;
    while (IsUtf8Continuation(*pointer)) --pointer;
    offset += KEL_UTF8PtrToOffset(pointer, from);
  }
  return pointer;
}
