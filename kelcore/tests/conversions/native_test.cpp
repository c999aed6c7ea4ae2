// Conversions through the ANSI code page. Exact byte values are checked only
// under code page 1252, after asking the system which code page is active.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "memory_guards.h"
#include "strings/text_fixture.h"

namespace {

bool IsWestern() { return GetACP() == 1252; }

}  // namespace

// The sample is the 95 characters from 0x20 to 0x7E, which every Windows ANSI code page stores as
// the same single bytes, so this test needs no check of the active page. It also holds no zero
// byte, at which the c_str() constructor would stop.
TEST(NativeConversions, AsciiRoundTripsInAnyCodePage) {
  std::string ascii;
  for (int c = 0x20; c < 0x7F; ++c) ascii += static_cast<char>(c);
  Text8 native(ascii.c_str());
  Text16 wide;
  ASSERT_EQ(KEL_NativeToUTF16(&native.m_c, &wide.m_c), 0);
  EXPECT_EQ(wide.Str(), std::wstring(ascii.begin(), ascii.end()));
  Text8 back("a longer previous text than the result will be, to be cut");
  ASSERT_EQ(KEL_UTF16ToNative(&wide.m_c, &back.m_c), 0);
  EXPECT_EQ(back.Str(), ascii);
  // m_length leaves out the terminator, so the element at that index has to be the zero written
  // after the converted text.
  EXPECT_EQ(back.m_c.m_data[back.m_c.m_length], 0);
  EXPECT_EQ(KEL_IsNativeUTF8(), 0);
}

TEST(NativeConversions, WesternCodePage) {
  if (!IsWestern()) GTEST_SKIP() << "active code page is " << GetACP() << ", not 1252";
  // Byte 0x80 shows that the code page is really consulted: it becomes U+20AC, where plain
  // widening would give U+0080. 0xE9 alone would not show this, as it becomes U+00E9 either way.
  Text8 native("caf\xE9 \x80");
  Text16 wide;
  ASSERT_EQ(KEL_NativeToUTF16(&native.m_c, &wide.m_c), 0);
  EXPECT_EQ(wide.Str(), L"caf\x00E9 \x20AC");

  // U+4E00 has no byte in code page 1252. The call still returns 0 and puts one underscore in its
  // place, so a zero result does not mean that the text survived unchanged.
  Text16 unmapped(L"a\x4E00z");
  Text8 narrow;
  ASSERT_EQ(KEL_UTF16ToNative(&unmapped.m_c, &narrow.m_c), 0);
  EXPECT_EQ(narrow.Str(), "a_z");  // the default character

  // The six native bytes grow to nine: four stay single, 0xE9 takes two and 0x80 takes three.
  Text8 utf8;
  ASSERT_EQ(KEL_NativeToUTF8(&native.m_c, &utf8.m_c), 0);
  EXPECT_EQ(utf8.Str(), "caf\xC3\xA9 \xE2\x82\xAC");
  Text8 again;
  ASSERT_EQ(KEL_UTF8ToNative(&utf8.m_c, &again.m_c), 0);
  EXPECT_EQ(again.Str(), native.Str());

  // The general string calls must agree with the direct ones when they are given
  // KEL_ENCODING_NATIVE.
  Text16 viaString;
  EXPECT_EQ(KEL_StringToWString(&native.m_c, KEL_ENCODING_NATIVE, &viaString.m_c), 0);
  EXPECT_EQ(viaString.Str(), wide.Str());
  Text8 viaWString;
  EXPECT_EQ(KEL_WStringToString(&wide.m_c, KEL_ENCODING_NATIVE, &viaWString.m_c), 0);
  EXPECT_EQ(viaWString.Str(), native.Str());
}

TEST(NativeConversions, EveryWesternByteRoundTrips) {
  if (!IsWestern()) GTEST_SKIP() << "active code page is " << GetACP() << ", not 1252";
  std::string all;
  // Counting starts at 1 because c_str() text ends at its first zero. The 255 bytes must give 255
  // units, one for each, or the way back could not restore them.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  Text8 native(all.c_str());
  Text16 wide;
  ASSERT_EQ(KEL_NativeToUTF16(&native.m_c, &wide.m_c), 0);
  EXPECT_EQ(wide.m_c.m_length, 255u);
  Text8 back;
  ASSERT_EQ(KEL_UTF16ToNative(&wide.m_c, &back.m_c), 0);
  EXPECT_EQ(back.Str(), all);
}

TEST(NativeConversions, AnEmptySourceGivesTheEmptyText) {
  Text8 empty;
  Text16 wide(L"previous");
  // The destination is marked null first, so the test sees that converting an empty source clears
  // the mark as well as the text.
  KEL_WStringSetNull(&wide.m_c, 1);
  EXPECT_EQ(KEL_NativeToUTF16(&empty.m_c, &wide.m_c), 0);
  EXPECT_EQ(wide.m_c.m_length, 0u);
  EXPECT_EQ(KEL_WStringIsNull(&wide.m_c), 0);
  Text8 narrow("previous");
  EXPECT_EQ(KEL_UTF8ToNative(&empty.m_c, &narrow.m_c), 0);
  EXPECT_EQ(narrow.m_c.m_length, 0u);
}

TEST(Conversions, ADestinationThatCannotBeSizedIsReportedByEveryForm) {
  // Each source has 3,145,728 characters, so any result needs a block of megabytes. Both are built
  // before allocations start to fail.
  const std::string bytes(3 << 20, 'n');
  const std::wstring units(3 << 20, L'n');
  Text8 native(bytes.c_str(), static_cast<uint32>(bytes.size()));
  Text16 wide(units.c_str(), static_cast<uint32>(units.size()));
  Text16 wideOut(L"kept");
  Text8 narrowOut("kept");
  // Results are checked once memory is back: a failing check needs memory too.
  qvresult results[12];
  {
    // The guard lives only to the closing brace. The slot numbers, not the order of the calls, are
    // what a failure message prints: 0 to 5 are the native forms and 6 to 11 the others.
    LargeAllocationsFail exhausted;
    results[6] = KEL_UTF8ToUTF16(&native.m_c, &wideOut.m_c);
    results[7] = KEL_StringToWString(&native.m_c, KEL_ENCODING_UTF8, &wideOut.m_c);
    results[8] = KEL_ASCIIToUTF16(&native.m_c, &wideOut.m_c);
    results[9] = KEL_UTF16ToUTF8(&wide.m_c, &narrowOut.m_c);
    results[10] = KEL_WStringToString(&wide.m_c, KEL_ENCODING_ASCII, &narrowOut.m_c);
    results[11] = KEL_UTF16ToASCII(&wide.m_c, &narrowOut.m_c);
    results[0] = KEL_NativeToUTF16(&native.m_c, &wideOut.m_c);
    results[1] = KEL_StringToWString(&native.m_c, KEL_ENCODING_NATIVE, &wideOut.m_c);
    results[2] = KEL_UTF16ToNative(&wide.m_c, &narrowOut.m_c);
    results[3] = KEL_WStringToString(&wide.m_c, KEL_ENCODING_NATIVE, &narrowOut.m_c);
    results[4] = KEL_NativeToUTF8(&native.m_c, &narrowOut.m_c);
    results[5] = KEL_UTF8ToNative(&native.m_c, &narrowOut.m_c);
  }
  for (int i = 0; i < 12; ++i) EXPECT_EQ(results[i], KEL_E_OUTOFMEMORY) << "conversion " << i;
  // Every destination took part in six failed calls and must still hold its old text: a conversion
  // may not cut or clear it before the new block is there.
  EXPECT_EQ(wideOut.Str(), L"kept");
  EXPECT_EQ(narrowOut.Str(), "kept");

  // With memory back, the same calls succeed.
  EXPECT_EQ(KEL_NativeToUTF16(&native.m_c, &wideOut.m_c), 0);
  EXPECT_EQ(wideOut.Str(), units);
  EXPECT_EQ(KEL_UTF8ToNative(&native.m_c, &narrowOut.m_c), 0);
  EXPECT_EQ(narrowOut.Str(), bytes);
}
