/*
 * Checks equality, ordering, hashing and the refusal of unknown encodings through the exports.
 * Equality and ordering work on the stored length, so embedded zeros count, whereas the hash stops
 * at the first zero unit. Narrow and wide forms are tested side by side because ASCII text has to
 * hash alike in both.
 */
#include <gtest/gtest.h>

#include "text_fixture.h"

TEST(StringEquals, LengthsAndUnitsDecide) {
  Text8 a("abc"), b("abc"), c("abd"), d("ab"), zero("ab\0", 3);
  EXPECT_EQ(KEL_StringEquals(&a.m_c, &b.m_c), 1);
  EXPECT_EQ(KEL_StringEquals(&a.m_c, &c.m_c), 0);
  EXPECT_EQ(KEL_StringEquals(&a.m_c, &d.m_c), 0);
  // Lengths 2 and 3 differ although both texts look the same to a reader that stops at zero.
  EXPECT_EQ(KEL_StringEquals(&d.m_c, &zero.m_c), 0);
}

// A null pointer equals just the empty text. The text "a\0b" does not equal "a", because its
// length of 3 is compared and not merely the part before the zero.
TEST(StringEquals, AgainstAZeroTerminatedText) {
  Text8 empty, abc("abc"), zero("a\0b", 3);
  const struct {
    const qvStringContainer* text;
    const char* other;
    int32 expected;
  } cases[] = {
      {&empty.m_c, nullptr, 1}, {&abc.m_c, nullptr, 0}, {&empty.m_c, "", 1},
      {&abc.m_c, "abc", 1},     {&abc.m_c, "ab", 0},    {&abc.m_c, "abcd", 0},
      {&zero.m_c, "a", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KEL_StringEqualsPtr(c.text, c.other), c.expected) << (c.other ? c.other : "(null)");

  Text16 wempty, wabc(L"abc");
  EXPECT_EQ(KEL_WStringEqualsPtr(&wempty.m_c, nullptr), 1);
  EXPECT_EQ(KEL_WStringEqualsPtr(&wabc.m_c, nullptr), 0);
  EXPECT_EQ(KEL_WStringEqualsPtr(&wabc.m_c, L"abc"), 1);
  EXPECT_EQ(KEL_WStringEqualsPtr(&wabc.m_c, L"abC"), 0);
}

// Bytes compare as unsigned: 0x80 is 128 and sorts after 'a' (97), where a signed char would put
// it first.
TEST(StringCompare, UnsignedUnitsThenLength) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"abc", "abd", -1}, {"abc", "abc", 0}, {"ab", "abc", -1},
               {"abc", "ab", 1},   {"\x80", "a", 1},  {"", "", 0}};
  for (const auto& c : cases) {
    Text8 a(c.a), b(c.b);
    const int32 result = KEL_StringCompare(&a.m_c, &b.m_c);
    // Reduced to -1, 0 or 1, since the test relies on the sign and not on the size of the result.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
  }
  Text8 same("x");
  EXPECT_EQ(KEL_StringCompare(&same.m_c, &same.m_c), 0);
}

TEST(StringCompare, WideFormGivesTheDifferenceOfTheFirstDifferingUnits) {
  Text16 a(L"ab"), b(L"ad"), high(L"\xFFFF"), low(L"a"), longer(L"abc");
  // 'b' - 'd' is 98 - 100 = -2.
  EXPECT_EQ(KEL_WStringCompare(&a.m_c, &b.m_c), -2);
  EXPECT_GT(KEL_WStringCompare(&high.m_c, &low.m_c), 0);
  EXPECT_LT(KEL_WStringCompare(&a.m_c, &longer.m_c), 0);
}

TEST(StringHash, KnownValuesAndLimits) {
  Text8 empty, abc("abc");
  EXPECT_EQ(KEL_StringHash(&empty.m_c), 0u);
  // The value matches shifting the running hash left by 4 and xoring in the next unit: 0x61, then
  // 0x672, then 0x6743.
  EXPECT_EQ(KEL_StringHash(&abc.m_c), 0x6743u);

  // Up to the first zero unit, and never beyond the length.
  Text8 zero("abc\0def", 7);
  // Texts that differ after a zero unit share a hash while StringEquals tells them apart, so equal
  // hashes never prove equal texts.
  EXPECT_EQ(KEL_StringHash(&zero.m_c), 0x6743u);
  qvStringContainer prefix;
  // Refers to three units with 'd' right behind them; reading on to the literal's terminator would
  // change the hash.
  KEL_StringAlloc(&prefix, "abcdef", 3, KEL_STRING_INIT_REFER | KEL_STRING_INIT_UNTERMINATED);
  EXPECT_EQ(KEL_StringHash(&prefix), 0x6743u);
  KEL_StringFree(&prefix);
}

TEST(StringHash, AsciiTextAndItsWideningHashAlike) {
  const char* texts[] = {"abc", "a much longer text that wraps the hash around", "~!@#"};
  for (const char* text : texts) {
    Text8 narrow(text);
    // Widening char by char is correct here because the texts are pure ASCII.
    std::wstring wide(text, text + strlen(text));
    Text16 widened(wide.c_str());
    EXPECT_EQ(KEL_StringHash(&narrow.m_c), KEL_WStringHash(&widened.m_c)) << text;
  }
  Text8 a("ab"), b("ba");
  EXPECT_NE(KEL_StringHash(&a.m_c), KEL_StringHash(&b.m_c));
}

TEST(StringToWString, AnUnknownEncodingIsRefusedAndTouchesNothing) {
  Text8 source("abc");
  Text16 destination(L"kept");
  // The encoding is rejected before the destination is written, so its old text must survive.
  EXPECT_EQ(KEL_StringToWString(&source.m_c, 3, &destination.m_c), KEL_E_NOTIMPL);
  EXPECT_EQ(destination.Str(), L"kept");
  Text8 narrow("kept");
  EXPECT_EQ(KEL_WStringToString(&destination.m_c, -1, &narrow.m_c), KEL_E_NOTIMPL);
  EXPECT_EQ(narrow.Str(), "kept");
}
