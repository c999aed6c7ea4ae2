/*
 * Checks the conversion of text to numbers: the value, and where parsing stopped. A table drives
 * KEL_strtoll over bases, prefixes, signs and leading blanks, and single calls then cover the
 * unsigned and the 32-bit forms. The families differ on overflow: KEL_strtoll wraps, while
 * KEL_strtol clamps to the limits of a 32-bit long.
 */
#include <gtest/gtest.h>

#include <limits.h>

#include "kelcore.h"

TEST(Strtoll, RulesOfBasePrefixAndSign) {
  const struct {
    const char* text;
    int32 base;
    int64 value;
    int32 end;
  } cases[] = {
      {"  -0x10", 0, -16, 7},
      {"0x", 16, 0, 0},        // a bare prefix takes nothing
      {"0x", 0, 0, 0},
      {"777", 8, 511, 3},
      {"789", 8, 7, 1},
      {"123", 17, 0, 0},       // bases above 16 are refused
      {"123", 1, 0, 0},
      {"0", 0, 0, 1},
      {"017", 0, 15, 3},
      {"0x1F", 0, 31, 4},
      {"0X1f", 16, 31, 4},
      {"1f", 16, 31, 2},
      {"ff", 10, 0, 0},
      {"0x10", 10, 0, 1},
      {"000", 10, 0, 3},
      {"  +42abc", 10, 42, 5},
      {"-1", 10, -1, 2},
      {"1010", 2, 10, 4},
      {"\t\n 9", 10, 9, 4},
      {"", 10, 0, 0},
      {"-", 10, 0, 0},
      {"9223372036854775807", 10, INT64_MAX, 19},
      {"18446744073709551616", 10, 0, 20},  // wraps, no clamp
  };
  // `end` counts from the start of the text, blanks and sign included: "  -0x10" stops at 7. When
  // no digit is taken it is 0. A null end pointer must not change the value.
  for (const auto& c : cases) {
    char* end = nullptr;
    EXPECT_EQ(KEL_strtoll(c.text, &end, c.base), c.value) << c.text << " base " << c.base;
    EXPECT_EQ(end - c.text, c.end) << c.text << " base " << c.base;
    EXPECT_EQ(KEL_strtoll(c.text, nullptr, c.base), c.value);
  }
  EXPECT_EQ(KEL_strtoull("18446744073709551615", nullptr, 10), UINT64_MAX);
  EXPECT_EQ(KEL_strtoull("-1", nullptr, 10), UINT64_MAX);
}

TEST(Strtol, FollowsTheCLibrary) {
  char* end = nullptr;
  EXPECT_EQ(KEL_strtol(" 0x1A", &end, 16), 26);
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(KEL_strtol("2147483648", nullptr, 10), INT_MAX);  // clamped
  EXPECT_EQ(KEL_strtol("-2147483649", nullptr, 10), INT_MIN);
  EXPECT_EQ(KEL_strtol("z", nullptr, 36), 35);
  EXPECT_EQ(KEL_strtol("012", nullptr, 0), 10);
  EXPECT_EQ(KEL_strtoul("4294967295", nullptr, 10), 4294967295u);
  // A minus sign negates modulo 2^32, so -5 becomes 4294967291.
  EXPECT_EQ(KEL_strtoul("-5", nullptr, 10), 0xFFFFFFFBu);
  EXPECT_EQ(KEL_strtoul("12x", &end, 10), 12u);
  EXPECT_EQ(*end, 'x');
}
