// Searches for characters in UTF-8 byte ranges. A character index counts
// sequences from the text's start; no search reads past the given length,
// also when the last sequence is cut short.
#include <string.h>

#include "kel/conversions.h"
#include "kel/memory.h"
#include "conversions/utf8_walk.h"

using namespace kelcore;

namespace {

// A negative length means zero-terminated text; the searches then work with a definite end.
int32 MeasuredLength(const char* text, int32 byteLength) {
  return byteLength < 0 ? static_cast<int32>(strlen(text)) : byteLength;
}

// The code points of a set, decoded by first byte alone (0x80-0xDF two
// bytes, to 0xEF three, to 0xF7 four, to 0xFB five, above six) up to its
// length or zero byte. A C-heap array the caller frees.
class CodePointSet {
 public:
  CodePointSet(const char* set, int32 setLength) {
    const uint8* bytes = reinterpret_cast<const uint8*>(set);
    const uint32 length = setLength < 0 ? static_cast<uint32>(strlen(set)) : setLength;
    // One slot per byte is enough, as each sequence takes at least one: 61 E2 82 AC gets four
    // slots and uses two, for 0x61 and 0x20AC. An empty set still gets a slot, because a null
    // array means that the allocation failed.
    m_points = static_cast<uint32*>(KEL_Alloc((length ? length : 1) * sizeof(uint32)));
    if (!m_points) return;
    uint32 i = 0;
    while (i < length && bytes[i]) {
      const uint8 first = bytes[i];
      uint32 size, value;
      if (first < 0x80) {
        size = 1;
        value = first;
      } else if (first < 0xE0) {
        size = 2;
        value = first & 0x1F;
      } else if (first < 0xF0) {
        size = 3;
        value = first & 0x0F;
      } else if (first <= 0xF7) {
        size = 4;
        value = first & 0x07;
      } else if (first <= 0xFB) {
        size = 5;
        value = first & 0x03;
      } else {
        size = 6;
        value = first & 0x01;
      }
      uint32 k = 1;
      for (; k < size && i + k < length && bytes[i + k]; ++k) value = (value << 6) | (bytes[i + k] & 0x3F);
      m_points[m_count++] = value;
      // Moves by the bytes really taken, so after a cut sequence the loop ends at the same zero
      // byte or end.
      i += k;
    }
  }
  ~CodePointSet() { KEL_Free(m_points); }
  // The destructor frees the array, so a copy would free it a second time.
  CodePointSet(const CodePointSet&) = delete;
  CodePointSet& operator=(const CodePointSet&) = delete;

  bool IsValid() const { return m_points != nullptr; }
  bool Contains(uint32 codePoint) const {
    for (uint32 i = 0; i < m_count; ++i) {
      if (m_points[i] == codePoint) return true;
    }
    return false;
  }

 private:
  uint32* m_points = nullptr;
  uint32 m_count = 0;
};

}  // namespace

// Returns the index of the first character that is in the set or, with invert, not in it: "aab"
// with the set "a" inverted gives 2. A result of -1 also covers a bad start index and a failed
// allocation.
KEL_API(int32) KEL_UTF8FindFirst(const char* text, int32 byteLength, int32 startIndex,
                                 const char* set, int32 setLength, int32 invert) {
  byteLength = MeasuredLength(text, byteLength);
  const int32 offset = KEL_GetUTF8ByteOffset2(text, startIndex, byteLength);
  // Negative for an index below zero or past the end. An index exactly at the end passes, and the
  // loop then finds nothing.
  if (offset < 0) return -1;
  const CodePointSet points(set, setLength);
  if (!points.IsValid()) return -1;
  const char* end = text + byteLength;
  int32 index = startIndex;
  for (const char* p = text + offset; p < end; p = Utf8Next(p, end), ++index) {
    if (points.Contains(Utf8DecodeAt(p, end)) != (invert != 0)) return index;
  }
  return -1;
}

// Walks forward and keeps the latest hit, since indices count from the start of the text.
KEL_API(int32) KEL_UTF8FindLast(const char* text, int32 byteLength, int32 lastIndex,
                                const char* set, int32 setLength, int32 invert) {
  byteLength = MeasuredLength(text, byteLength);
  const int32 offset = KEL_GetUTF8ByteOffset2(text, lastIndex, byteLength);
  const char* end = text + byteLength;
  // A lastIndex that is negative or not inside the text means searching all of it.
  const char* last = offset >= 0 && offset < byteLength ? text + offset : end - 1;
  const CodePointSet points(set, setLength);
  if (!points.IsValid()) return -1;
  int32 found = -1;
  int32 index = 0;
  for (const char* p = text; p < end && p <= last; p = Utf8Next(p, end), ++index) {
    // A stray continuation byte is never a hit, but it still advances the index, as it does in
    // KEL_GetUTF8ByteOffset2.
    if (IsUtf8Continuation(*p)) continue;
    if (points.Contains(Utf8DecodeAt(p, end)) != (invert != 0)) found = index;
  }
  return found;
}

// Compares only the first byte of each sequence, so value stands for a whole character only if it
// is ASCII.
KEL_API(int32) KEL_UTF8FindFirstNotChar(const char* text, int32 byteLength, char value,
                                        int32 startIndex) {
  byteLength = MeasuredLength(text, byteLength);
  const int32 offset = KEL_GetUTF8ByteOffset2(text, startIndex, byteLength);
  if (offset < 0) return -1;
  const char* end = text + byteLength;
  int32 index = startIndex;
  for (const char* p = text + offset; p < end; p = Utf8Next(p, end), ++index) {
    if (*p != value) return index;
  }
  return -1;
}

// Compares decoded code points, so it works beyond ASCII too. A sequence cut short at the end is
// compared by the bits it has.
KEL_API(int32) KEL_UTF8FindFirstNotUnichar(const char* text, int32 byteLength, uint32 codePoint,
                                           int32 startIndex) {
  byteLength = MeasuredLength(text, byteLength);
  const int32 offset = KEL_GetUTF8ByteOffset2(text, startIndex, byteLength);
  if (offset < 0) return -1;
  const char* end = text + byteLength;
  int32 index = startIndex;
  for (const char* p = text + offset; p < end; p = Utf8Next(p, end), ++index) {
    if (Utf8DecodeAt(p, end) != codePoint) return index;
  }
  return -1;
}

// Scans forward up to and including lastIndex: "abaa" with 'a' and 3 gives 1. Unlike in
// KEL_UTF8FindLast, a negative lastIndex searches nothing and gives -1.
KEL_API(int32) KEL_UTF8FindLastNotChar(const char* text, int32 byteLength, char value,
                                       int32 lastIndex) {
  byteLength = MeasuredLength(text, byteLength);
  const char* end = text + byteLength;
  int32 found = -1;
  int32 index = 0;
  for (const char* p = text; p < end && index <= lastIndex; p = Utf8Next(p, end), ++index) {
    if (*p != value) found = index;
  }
  return found;
}

// Has the same limits as KEL_UTF8FindLastNotChar, but compares whole code points.
KEL_API(int32) KEL_UTF8FindLastNotUnichar(const char* text, int32 byteLength, uint32 codePoint,
                                          int32 lastIndex) {
  byteLength = MeasuredLength(text, byteLength);
  const char* end = text + byteLength;
  int32 found = -1;
  int32 index = 0;
  for (const char* p = text; p < end && index <= lastIndex; p = Utf8Next(p, end), ++index) {
    if (Utf8DecodeAt(p, end) != codePoint) found = index;
  }
  return found;
}
