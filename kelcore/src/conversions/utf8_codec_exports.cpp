// Single UTF-8 sequences and code points: decoding, encoding and validity.
#include "kel/conversions.h"
#include "conversions/utf8_walk.h"

using namespace kelcore;

namespace {

// Excludes values past the Unicode range, surrogates and noncharacters. The last test catches the
// final two values of every plane: 0x1FFFF & 0xFFFE is 0xFFFE.
bool IsExcludedCodePoint(uint32 value) {
  return value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ||
         (value >= 0xFDD0 && value <= 0xFDEF) || (value & 0xFFFE) == 0xFFFE;
}

}  // namespace

KEL_API(uint32) KEL_UTF8ToUnichar(const char* sequence) { return Utf8DecodeAt(sequence, nullptr); }

// Returns the sequence length, and with a null buffer does nothing else. No closing zero is
// written, and surrogates are encoded like other values.
KEL_API(int32) KEL_UnicharToUTF8(uint32 codePoint, char* buffer) {
  int32 length;
  uint8 mark;
  if (codePoint < 0x80) {
    length = 1;
    mark = 0x00;
  } else if (codePoint < 0x800) {
    length = 2;
    mark = 0xC0;
  } else if (codePoint <= 0xFFFF) {
    length = 3;
    mark = 0xE0;
  } else if (codePoint <= 0x1FFFFF) {
    length = 4;
    mark = 0xF0;
  } else if (codePoint <= 0x3FFFFFF) {
    length = 5;
    mark = 0xF8;
  } else {
    length = 6;
    mark = 0xFC;
  }
  if (buffer) {
    // Filled from the back, six bits at a time: 0x20AC gives 0xAC, then 0x82, and the remaining 2
    // joins the mark as 0xE2.
    for (int32 i = length - 1; i > 0; --i) {
      buffer[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
      codePoint >>= 6;
    }
    buffer[0] = static_cast<char>(mark | codePoint);
  }
  return length;
}

// On return *end is the start of the first bad sequence, or the text's end if all of it is valid.
// A negative length means zero-terminated text; within a given length, a zero byte is invalid.
KEL_API(int32) KEL_UTF8Validate(const char* text, int32 byteLength, const char** end) {
  const bool measured = byteLength < 0;
  const uint8* p = reinterpret_cast<const uint8*>(text);
  const uint8* limit = measured ? nullptr : p + byteLength;
  bool complete = false;
  for (;;) {
    if (measured ? *p == 0 : p == limit) {
      complete = true;
      break;
    }
    const uint8 first = *p;
    if (first == 0) break;
    if (first < 0x80) {
      ++p;
      continue;
    }
    uint32 continuations, smallest, value;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
    if (first >= 0xC2 && first <= 0xDF) {
      continuations = 1;
      smallest = 0x80;
      value = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
      continuations = 2;
      smallest = 0x800;
      value = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF7) {
      continuations = 3;
      smallest = 0x10000;
      value = first & 0x07;
    } else {
      break;
    }
    // The whole sequence must lie before the limit: with two bytes left, a three-byte sequence
    // fails here before its third byte is read.
    if (!measured && static_cast<uint32>(limit - p) <= continuations) break;
    uint32 k = 1;
    for (; k <= continuations; ++k) {
      if ((p[k] & 0xC0) != 0x80) break;  // also stops at a zero byte
      value = (value << 6) | (p[k] & 0x3F);
    }
    // The smallest value rejects overlong forms: E0 80 80 decodes to 0, below 0x800. First bytes
    // 0xF5 to 0xF7 fail as out of range.
    if (k <= continuations || value < smallest || IsExcludedCodePoint(value)) break;
    p += continuations + 1;
  }
  if (end) *end = reinterpret_cast<const char*>(p);
  return complete ? 1 : 0;
}

KEL_API(int32) KEL_UnicharValidate(uint32 codePoint) { return IsExcludedCodePoint(codePoint) ? 0 : 1; }
