// New zero-terminated copies of text units: KEL_Alloc ones, and C-heap ones.
#include <stdlib.h>
#include <string.h>

#include "kel/memory.h"
#include "strings/string_ops.h"
#include "conversions/utf_conversions.h"

namespace kelcore {
namespace {

// A block for `length` units plus a terminator; null when the size does not
// fit 32 bits or the heap is exhausted.
template <class C>
C* AllocateUnits(uint32 length) {
  // Widening before adding 1 keeps the largest length from wrapping to a zero-sized block. For
  // 16-bit units, 0x7FFFFFFF units need 0x100000000 bytes and are refused.
  const uint64 bytes = (static_cast<uint64>(length) + 1) * sizeof(C);
  if (bytes > 0xFFFFFFFFu) return nullptr;
  return static_cast<C*>(KEL_Alloc(static_cast<uint32>(bytes)));
}

template <class C>
C* CopyUnits(const C* data, uint32 length) {
  if (length == kMeasure) length = MeasureUnits(data);
  C* copy = AllocateUnits<C>(length);
  if (!copy) return nullptr;
  // With a length of 0 the data may be null, which memcpy must not be given.
  if (length) memcpy(copy, data, length * sizeof(C));
  copy[length] = 0;
  return copy;
}

}  // namespace

char* HeapCopy(const char* data, uint32 length) { return CopyUnits(data, length); }

char16* HeapCopy(const char16* data, uint32 length) { return CopyUnits(data, length); }

char* HeapNarrow(const char16* data, uint32 length) {
  if (length == kMeasure) length = MeasureUnits(data);
  char* copy = AllocateUnits<char>(length);
  if (!copy) return nullptr;
  // The high byte is lost: 0x0141 becomes 0x41, 'A'.
  for (uint32 i = 0; i < length; ++i) copy[i] = static_cast<char>(data[i]);
  copy[length] = 0;
  return copy;
}

char16* HeapWiden(const char* data, uint32 length) {
  if (length == kMeasure) length = MeasureUnits(data);
  char16* copy = AllocateUnits<char16>(length);
  if (!copy) return nullptr;
  // The unsigned cast prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (uint32 i = 0; i < length; ++i) copy[i] = static_cast<uint8>(data[i]);
  copy[length] = 0;
  return copy;
}

char16* HeapUtf8ToUtf16(const char* data, uint32 length) {
  if (length == kMeasure) length = MeasureUnits(data);
  // Counting first sizes the block exactly, and the decoder is given the same count as its limit.
  const uint32 count = CountUtf8AsUtf16(data, length);
  char16* copy = AllocateUnits<char16>(count);
  if (!copy) return nullptr;
  const uint32 written = DecodeUtf8ToUtf16(data, length, copy, count);
  // If the decoder wrote a different number of units than counted, the result is cut to an empty
  // text.
  copy[written == count ? count : 0] = 0;
  return copy;
}

char* CHeapCopy(const char* text) {
  const size_t length = strlen(text);
  char* copy = static_cast<char*>(malloc(length + 1));
  // The extra byte copies the terminator along with the text.
  if (copy) memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace kelcore
