// The exported table of UTF-8 sequence lengths by first byte.
#include "kel/conversions.h"

namespace {

struct SkipTable {
  uint8 m_lengths[256];
  constexpr SkipTable() : m_lengths() {
    for (int byte = 0; byte < 256; ++byte) {
      m_lengths[byte] = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : byte < 0xF8 ? 4
                        : byte < 0xFC ? 5 : byte < 0xFE ? 6 : 1;
    }
  }
};

constexpr SkipTable kSkipTable;

}  // namespace

KEL_API_DATA(const uint8* const) KEL_UTF8_Skip = kSkipTable.m_lengths;
