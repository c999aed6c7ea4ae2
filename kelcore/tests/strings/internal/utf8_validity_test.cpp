/*
 * Checks UTF-8 validation against a table of boundary sequences, and the conversion of native text
 * into a buffer supplied by the caller.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "conversions/utf_conversions.h"

// Cases sit in pairs around each limit: E0 A0 80 is the smallest three-byte form, while E0 9F BF
// would fit in two bytes.
TEST(Utf8Validity, ShortestFormsWithoutNonCharacters) {
  const struct {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xC2\xA9", true},
      {"\xC1\xBF", false},          // overlong two-byte
      {"\xE0\xA0\x80", true},
      {"\xE0\x9F\xBF", false},      // overlong three-byte
      {"\xED\x9F\xBF", true},
      {"\xED\xA0\x80", false},      // surrogate
      {"\xEF\xBF\xBD", true},
      {"\xEF\xBF\xBE", false},      // U+FFFE
      {"\xEF\xB7\x90", true},       // U+FDD0 is allowed here
      {"\xF0\x90\x80\x80", true},
      {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte
      {"\xF0\x9F\xBF\xBF", false},  // U+1FFFF
      {"\xF4\x8F\xBF\xBD", true},
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},
      {"ab\xE2\x82", false},        // still open at the end
      {"\xE2\x28\xA1", false},
  };
  // The length comes from strlen, so no table entry can contain a zero byte.
  for (const auto& c : cases)
    EXPECT_EQ(kelcore::IsValidUtf8(c.bytes, static_cast<uint32>(strlen(c.bytes))), c.valid) << c.bytes;
}

TEST(Utf8Validity, NativeTextIntoACallersBuffer) {
  char16 buffer[8];
  EXPECT_EQ(kelcore::NativeToUtf16Buffer("abc", buffer, 8), 4);  // with the terminator
  EXPECT_STREQ(buffer, L"abc");
  // 15 units and a terminator don't fit in 4, so the call returns 0 instead of a shortened text.
  EXPECT_EQ(kelcore::NativeToUtf16Buffer("too long for it", buffer, 4), 0);
}
