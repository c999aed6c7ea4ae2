// Number parsers: the 32-bit ones are the C library's; the 64-bit ones take
// bases 0 and 2-16 and wrap on overflow.
#include <ctype.h>
#include <stdlib.h>

#include "kel/conversions.h"

namespace {

// *end is set to the start first and moves only once a digit has been taken, so a caller tells "no
// number" from a real 0 by comparing it with text.
uint64 ParseUnsigned64(const char* text, char** end, int32 base) {
  if (end) *end = const_cast<char*>(text);
  if (base != 0 && (base < 2 || base > 16)) return 0;
  const char* p = text;
  while (isspace(static_cast<uint8>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (base == 16 && hexPrefix) {
    p += 2;
  } else if (base == 0) {
    if (hexPrefix) {
      base = 16;
      p += 2;
    } else {
      // The leading 0 of an octal number is not skipped here, so that a lone "0" still counts as a
      // digit.
      base = *p == '0' ? 8 : 10;
    }
  }
  bool taken = false;
  while (*p == '0') {
    ++p;
    taken = true;
  }
  uint64 value = 0;
  for (;; ++p) {
    const int c = tolower(static_cast<uint8>(*p));
    // Anything that is no hex digit becomes 16, which ends the loop for every permitted base.
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 16;
    if (digit >= base) break;
    value = value * static_cast<uint32>(base) + static_cast<uint32>(digit);
    taken = true;
  }
  if (!taken) return 0;
  if (end) *end = const_cast<char*>(p);
  // Negation wraps in 64 bits: "-1" gives 0xFFFFFFFFFFFFFFFF, which KEL_strtoll returns as -1.
  return negative ? 0 - value : value;
}

}  // namespace

KEL_API(int32) KEL_strtol(const char* text, char** end, int32 base) {
  return strtol(text, end, base);
}

KEL_API(uint32) KEL_strtoul(const char* text, char** end, int32 base) {
  return strtoul(text, end, base);
}

KEL_API(int64) KEL_strtoll(const char* text, char** end, int32 base) {
  return static_cast<int64>(ParseUnsigned64(text, end, base));
}

KEL_API(uint64) KEL_strtoull(const char* text, char** end, int32 base) {
  return ParseUnsigned64(text, end, base);
}
