// The strict UTF-8 test used for file names.
#include "conversions/utf_conversions.h"

namespace kelcore {

// Unlike KEL_UTF8Validate, accepts zero bytes and U+FDD0 to U+FDEF. Empty input is valid.
bool IsValidUtf8(const char* data, uint32 length) {
  const uint8* p = reinterpret_cast<const uint8*>(data);
  const uint8* end = p + length;
  while (p < end) {
    const uint8 first = *p;
    if (first < 0x80) {
      ++p;
      continue;
    }
    // The second byte's range and the count of continuation bytes.
    uint8 low = 0x80, high = 0xBF;
    uint32 continuations;
    if (first >= 0xC2 && first <= 0xDF) {
      continuations = 1;
    } else if (first == 0xE0) {
      continuations = 2;
      // Second bytes below 0xA0 would encode values under 0x800, which are overlong; 0xF0 needs
      // 0x90 for the same reason.
      low = 0xA0;
    } else if ((first >= 0xE1 && first <= 0xEC) || first == 0xEE || first == 0xEF) {
      continuations = 2;
    } else if (first == 0xED) {
      continuations = 2;
      // Keeps out the surrogates, which start at ED A0 80. After 0xF4, the bound 0x8F keeps values
      // within 0x10FFFF.
      high = 0x9F;
    } else if (first == 0xF0) {
      continuations = 3;
      low = 0x90;
    } else if (first >= 0xF1 && first <= 0xF3) {
      continuations = 3;
    } else if (first == 0xF4) {
      continuations = 3;
      high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<uint32>(end - p) <= continuations) return false;
    if (p[1] < low || p[1] > high) return false;
    // The mask keeps the first byte's payload: for two continuations, 0x7F >> 3 is 0x0F.
    uint32 value = first & (0x7F >> (continuations + 1));
    for (uint32 k = 1; k <= continuations; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      value = (value << 6) | (p[k] & 0x3F);
    }
    // Rejects the last two values of each plane, such as EF BF BE, which is 0xFFFE.
    if ((value & 0xFFFE) == 0xFFFE) return false;
    p += continuations + 1;
  }
  return true;
}

}  // namespace kelcore

