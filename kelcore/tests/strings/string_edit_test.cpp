/*
 * Checks the exports that change a text: replace, set data, the void mark, set length, reserve and
 * writable access. Nearly every edit is a form of replace, with an offset, a number of units to
 * cut and new data, where KEL_STRING_MEASURE stands for the end of the text or for a length to be
 * measured. The later tests look at capacity and data pointers to show when a buffer is kept,
 * grown or copied.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "text_fixture.h"

// Each case starts from "abcdef". For example offset 1, cut 2 and two units of "WXYZ" keep "a",
// drop "bc", add "WX" and keep "def".
TEST(StringReplace, OffsetsAndLengthsAreClamped) {
  const uint32 M = KEL_STRING_MEASURE;
  const struct {
    uint32 offset, cut;
    const char* data;
    uint32 length;
    const char* expected;
  } cases[] = {
      {M, 0, nullptr, M, "abcdef"},   // append of nothing
      {M, 5, "XY", M, "abcdefXY"},    // append ignores the cut length
      {10, 0, "XY", M, "abcdefXY"},   // an offset past the end appends
      {2, M, "X", M, "abX"},          // cut to the end
      {2, 100, nullptr, 0, "ab"},     // a cut past the end stops there; null deletes
      {1, 2, "WXYZ", 2, "aWXdef"},    // only the given units
      {3, 0, "---", M, "abc---def"},  // insert
      {0, 6, "", M, ""},              // everything replaced by nothing
      {6, 3, "!", 1, "abcdef!"},      // a cut at the end cuts nothing
  };
  for (const auto& c : cases) {
    Text8 s("abcdef");
    EXPECT_EQ(KEL_StringReplace(&s.m_c, c.offset, c.cut, c.data, c.length), 0);
    EXPECT_EQ(s.Str(), c.expected) << c.offset << "/" << c.cut;
    // Checked separately because Str() goes by length and would not notice a lost terminator.
    EXPECT_EQ(s.m_c.m_data[s.m_c.m_length], 0);
  }
}

TEST(StringReplace, WideTwinFollowsTheSameRules) {
  Text16 s(L"abcdef");
  KEL_WStringReplace(&s.m_c, 1, 2, L"WXYZ", 2);
  EXPECT_EQ(s.Str(), L"aWXdef");
  // Offset 4 of "aWXdef" is 'e', so cutting to the end leaves "aWXd".
  KEL_WStringReplace(&s.m_c, 4, KEL_STRING_MEASURE, nullptr, 0);
  EXPECT_EQ(s.Str(), L"aWXd");
  KEL_WStringReplace(&s.m_c, KEL_STRING_MEASURE, 0, L"!", KEL_STRING_MEASURE);
  EXPECT_EQ(s.Str(), L"aWXd!");
}

// The source may overlap the units being moved, so it has to be saved before anything in the
// buffer shifts.
TEST(StringReplace, SourceInsideTheOwnBufferIsCopiedFirst) {
  Text8 s("abcdefgh");
  KEL_StringSetData(&s.m_c, s.m_c.m_data + 2, 4);
  EXPECT_EQ(s.Str(), "cdef");
  KEL_StringReplace(&s.m_c, 0, 0, s.m_c.m_data, s.m_c.m_length);
  EXPECT_EQ(s.Str(), "cdefcdef");
  // Takes "cdef" from offset 4 and puts it over units 1 and 2: "c" + "cdef" + "fcdef". The tail
  // moves by two, so a source read after the move would give the wrong units.
  KEL_StringReplace(&s.m_c, 1, 2, s.m_c.m_data + 4, 4);
  EXPECT_EQ(s.Str(), "ccdeffcdef");

  // Growth moves the buffer while the source still points into it.
  std::string expected(40, 'x');
  for (int i = 0; i < 40; ++i) expected[i] = static_cast<char>('A' + i % 26);
  KEL_StringSetData(&s.m_c, expected.c_str(), 40);
  KEL_StringReplace(&s.m_c, KEL_STRING_MEASURE, 0, s.m_c.m_data, 40);
  EXPECT_EQ(s.Str(), expected + expected);

  Text16 w(L"0123456789");
  // The insertion point lies inside the source: the result is "01234", the whole old text, then
  // "56789".
  KEL_WStringReplace(&w.m_c, 5, 0, w.m_c.m_data, 10);
  EXPECT_EQ(w.Str(), L"01234012345678956789");
  KEL_WStringSetData(&w.m_c, w.m_c.m_data + 10, KEL_STRING_MEASURE);
  EXPECT_EQ(w.Str(), L"5678956789");
}

// The mark tells a missing value from an empty one. Length, emptiness and buffer behave as for any
// empty text, so readers that ignore the mark still work.
TEST(StringVoid, VoidIsAMarkOnTheEmptyText) {
  Text8 s("value");
  KEL_StringSetNull(&s.m_c, 1);
  EXPECT_NE(KEL_StringIsNull(&s.m_c), 0);
  EXPECT_EQ(KEL_StringIsEmpty(&s.m_c), 1);
  EXPECT_EQ(KEL_StringGetLength(&s.m_c), 0u);
  EXPECT_EQ(KEL_StringGetBuffer(&s.m_c)[0], 0);

  KEL_StringSetData(&s.m_c, "", 0);  // any assigned value, even an empty one
  EXPECT_EQ(KEL_StringIsNull(&s.m_c), 0);

  KEL_StringSetNull(&s.m_c, 1);
  KEL_StringSetData(&s.m_c, nullptr, 0);  // emptying clears it too
  EXPECT_EQ(KEL_StringIsNull(&s.m_c), 0);

  KEL_StringSetNull(&s.m_c, 1);
  // Clearing the mark does not bring back "value"; the text was dropped when it was set.
  KEL_StringSetNull(&s.m_c, 0);
  EXPECT_EQ(KEL_StringIsNull(&s.m_c), 0);
  EXPECT_EQ(KEL_StringIsEmpty(&s.m_c), 1);

  KEL_StringSetNull(&s.m_c, 1);
  KEL_StringReplace(&s.m_c, KEL_STRING_MEASURE, 0, "x", 1);  // growth clears it
  EXPECT_EQ(KEL_StringIsNull(&s.m_c), 0);
  EXPECT_EQ(s.Str(), "x");

  Text8 empty;
  EXPECT_EQ(KEL_StringIsNull(&empty.m_c), 0);
  EXPECT_EQ(KEL_StringIsEmpty(&empty.m_c), 1);
}

TEST(StringLength, SetLengthCutsGrowsAndReportsTheCapacity) {
  Text8 s("0123456789");
  EXPECT_EQ(KEL_StringSetLength(&s.m_c, 10), 10);
  // 11 units don't fit in 10, so the capacity doubles to 20 and is returned.
  EXPECT_EQ(KEL_StringSetLength(&s.m_c, 11), 20);  // growth doubles
  EXPECT_EQ(s.m_c.m_length, 11u);
  EXPECT_EQ(s.m_c.m_data[11], 0);
  EXPECT_EQ(s.Str().substr(0, 10), "0123456789");

  // A cut keeps the buffer, so the capacity stays at 20.
  EXPECT_EQ(KEL_StringSetLength(&s.m_c, 3), 20);
  EXPECT_EQ(s.Str(), "012");
  EXPECT_EQ(s.m_c.m_data[3], 0);

  EXPECT_EQ(KEL_StringSetLength(&s.m_c, 0), -1);  // the empty text is not writable
  EXPECT_EQ(s.m_c.m_length, 0u);
  EXPECT_EQ(s.m_c.m_flags, KEL_STRING_TERMINATED);
}

TEST(StringLength, ReserveKeepsTheTextAndNeverShrinks) {
  Text8 s("ab");
  KEL_StringReserve(&s.m_c, 100);
  EXPECT_EQ(s.Str(), "ab");
  EXPECT_EQ(s.m_c.m_data[2], 0);
  // Setting the length a text already has serves as a way to read its capacity.
  const int32 capacity = KEL_StringSetLength(&s.m_c, 2);
  EXPECT_GE(capacity, 100);
  KEL_StringReserve(&s.m_c, 5);
  EXPECT_EQ(KEL_StringSetLength(&s.m_c, 2), capacity);
  const char* data = s.m_c.m_data;
  // 2 + 90 units stay below the reserved 100, so no append may move the buffer.
  for (int i = 0; i < 90; ++i) KEL_StringReplace(&s.m_c, KEL_STRING_MEASURE, 0, "x", 1);
  EXPECT_EQ(s.m_c.m_data, data);
  EXPECT_EQ(s.m_c.m_length, 92u);

  const char source[] = "referred";
  qvStringContainer referred;
  KEL_StringAlloc(&referred, source, KEL_STRING_MEASURE, KEL_STRING_INIT_REFER);
  // Even a reserve of 0 has to yield a writable buffer, which the caller's array is not.
  KEL_StringReserve(&referred, 0);  // at least the length: a private copy
  EXPECT_NE(referred.m_data, source);
  EXPECT_EQ(std::string(referred.m_data, referred.m_length), "referred");
  KEL_StringFree(&referred);
}

TEST(StringLength, GetDataWithANewLengthGivesWritableUnits) {
  Text16 s(L"abc");
  char16* data = nullptr;
  // Asking for 6 units of a 3-unit text grows it first. The caller fills units 3 to 5; the
  // terminator at 6 is already in place.
  EXPECT_EQ(KEL_WStringGetData(&s.m_c, 6, &data), 6u);
  ASSERT_NE(data, nullptr);
  data[3] = L'd';
  data[4] = L'e';
  data[5] = L'f';
  EXPECT_EQ(s.Str(), L"abcdef");
  EXPECT_EQ(s.m_c.m_data[6], 0);
  EXPECT_EQ(KEL_WStringGetData(&s.m_c, 0, &data), 0u);
  EXPECT_EQ(s.m_c.m_length, 0u);
}
