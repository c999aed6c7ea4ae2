// The fixed-buffer, heap and append forms of the wide formatter.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "kelcore.h"

namespace {

// Covers three ways to receive wide output. The fixed-buffer form cuts the text to the size given
// and returns the units kept, without the terminator. The heap form returns a block that the
// caller releases with KEL_swmprintf_free. The append form takes over the block passed in, so only
// the pointer it returns may be used afterwards, and a null result leaves nothing to free.
TEST(WideFixedBuffer, CutsToFitAndTerminates) {
  struct Case {
    uint32 size;
    const wchar_t* text;
    uint32 result;
  } cases[] = {
      {4, L"abc", 3}, {6, L"abcde", 5}, {7, L"abcdef", 6}, {8, L"abcdef", 6}, {1, L"", 0},
  };
  for (const Case& c : cases) {
    // Ten units leave room for a marker at buffer[size] even for the largest size, 8.
    char16 buffer[10];
    for (char16& unit : buffer) unit = L'#';
    // Size 4 keeps "abc" and returns 3, not the 6 units the whole text needs; size 7 is the
    // smallest that holds it all.
    EXPECT_EQ(c.result, KEL_swnprintf(buffer, c.size, L"%S", L"abcdef")) << "size " << c.size;
    EXPECT_EQ(std::wstring(c.text), buffer) << "size " << c.size;
    EXPECT_EQ(L'#', buffer[c.size]) << "wrote past size " << c.size;
  }
}

TEST(WideFixedBuffer, CutsUTF8Text) {
  char16 buffer[8];
  EXPECT_EQ(3u, KEL_swnprintf(buffer, 4, L"%s", "abcdef"));
  EXPECT_EQ(std::wstring(L"abc"), buffer);
}

TEST(WideFixedBuffer, SizeZeroOrBelowWritesNothing) {
  char16 buffer[4] = {L'#', L'#', L'#', L'#'};
  EXPECT_EQ(0u, KEL_swnprintf(buffer, 0, L"abc"));
  // "abc" and its terminator would fit these four units, so the 0 comes from the size being taken
  // as negative.
  EXPECT_EQ(0u, KEL_swnprintf(buffer, static_cast<uint32>(-1), L"abc"));
  EXPECT_EQ(L'#', buffer[0]);
}

TEST(WideFixedBuffer, FailedFormatLeavesWhatWasWrittenTerminated) {
  char16 buffer[8] = {L'#', L'#', L'#', L'#', L'#', L'#', L'#', L'#'};
  // Argument numbers are checked before any output.
  EXPECT_EQ(0u, KEL_swnprintf(buffer, 8, L"ab%1$d %d", 1, 2));
  // The "ab" in front of the bad conversion is missing as well, yet the buffer is still
  // terminated.
  EXPECT_EQ(std::wstring(), buffer);
  // A failure during output keeps the units before it.
  EXPECT_EQ(2u, KEL_swnprintf(buffer, 8, L"ab%*dcd", std::numeric_limits<int32>::min(), 1));
  // The width's magnitude, 2147483648, does not fit an int32, which is only found once "ab" is
  // out.
  EXPECT_EQ(std::wstring(L"ab"), buffer);
}

TEST(WideHeapBuffer, GrowsPastItsFirstBlock) {
  std::wstring expected;
  // Ten pieces of 7 units and thirty of 8 give 310 units before the 5000 long ones.
  for (int i = 0; i < 40; ++i) expected += L"piece" + std::to_wstring(i) + L",";
  std::wstring longText(5000, L'x');
  expected += longText;

  char16* text = KEL_swmprintf(L"%S", L"");
  // Empty output still yields a block, which keeps null free to mean failure.
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(std::wstring(), text);
  KEL_swmprintf_free(text);

  // Many pieces shorter than the growth step, then one far longer.
  text = nullptr;
  for (int i = 0; i < 40; ++i) {
    text = KEL_swprintf_append(text, L"piece%d,", i);
    // Stops at once, since a null passed to the next append would quietly start a new text.
    ASSERT_NE(nullptr, text);
  }
  text = KEL_swprintf_append(text, L"%S", longText.c_str());
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(expected, text);
  KEL_swmprintf_free(text);

  text = KEL_swmprintf(L"%-40d|%40S|", 7, L"y");
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(L"7" + std::wstring(39, L' ') + L"|" + std::wstring(39, L' ') + L"y|", text);
  KEL_swmprintf_free(text);
}

TEST(WideHeapBuffer, FailureGivesNull) {
  EXPECT_EQ(nullptr, KEL_swmprintf(L"%1$d %d", 1, 2));
  char16* text = KEL_swmprintf(L"keep");
  ASSERT_NE(nullptr, text);
  // The caller's text is freed with the failure.
  EXPECT_EQ(nullptr, KEL_swprintf_append(text, L"%d %1$d", 1, 2));
}

TEST(WideHeapBuffer, AppendStartsFromTheGivenText) {
  // A null text counts as empty, so a loop can start without allocating first.
  char16* text = KEL_swprintf_append(nullptr, L"a%d", 1);
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(std::wstring(L"a1"), text);
  text = KEL_swprintf_append(text, L"b%S", L"cd");
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(std::wstring(L"a1bcd"), text);
  KEL_swmprintf_free(text);
}

TEST(WideArgumentNumbers, TablesBeyondTwentyEntries) {
  // 25 numbered arguments of mixed sizes, printed in reverse.
  std::wstring format;
  // Argument 25 is printed first, and finding it depends on the sizes of all those before it; a
  // wrong size for the 64-bit integer at 22 or the double at 23 would shift the later ones.
  for (int i = 25; i >= 1; --i) {
    const wchar_t* conversion = i == 22 ? L"lld" : i == 23 ? L"g" : i == 24 ? L"S" : L"d";
    format += L"%" + std::to_wstring(i) + L"$" + conversion + (i > 1 ? L" " : L"");
  }
  char16* text = KEL_swmprintf(format.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                               16, 17, 18, 19, 20, 21, 1ll << 40, 2.5, L"w", 25);
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(L"25 w 2.5 1099511627776 21 20 19 18 17 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1",
            std::wstring(text));
  KEL_swmprintf_free(text);

  // Two numbered conversions allow numbers up to 2, so 21 is refused before the missing arguments
  // are read.
  EXPECT_EQ(nullptr, KEL_swmprintf(L"%21$d %1$d", 1));  // still checked against the count
}

}  // namespace
