/*
 * Checks where a string with a built-in buffer keeps its text: inside the object while it fits in
 * 63 units, otherwise in a shared buffer. The tests tell the two apart by the data pointer and the
 * flags in Text(). They follow a string out of its own buffer and back into it, then pass the same
 * Text() to the exports and the UTF conversions, which must respect the inline buffer too.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelcore.h"
#include "strings/string_types.h"
#include "conversions/utf_conversions.h"

namespace {

// Keeps the low 16 bits, so 0x00010011 gives 0x0011 and the upper half does not disturb the
// comparisons.
uint32 DataFlags(const qvInlineString& s) { return s.Text().m_flags & 0xFFFF; }

}  // namespace

TEST(InlineString, StartsInItsOwnBuffer) {
  qvInlineString s;
  EXPECT_EQ(s.Text().m_flags, 0x00010011u);
  EXPECT_EQ(s.Text().m_data, s.m_inlineStorage);
  EXPECT_EQ(s.Text().m_length, 0u);
  EXPECT_EQ(s.m_inlineCapacity, 63u);
  EXPECT_EQ(s.m_inlineStorage[0], 0);
  EXPECT_EQ(kelcore::Capacity(s.Text()), 63);
}

TEST(InlineString, ShortTextsStayInlineAndLongOnesMoveToASharedBuffer) {
  qvInlineString s;
  const std::string fits(63, 'i');
  ASSERT_TRUE(s.Assign(fits.c_str()));
  EXPECT_EQ(s.Text().m_data, s.m_inlineStorage);
  // Index 63 holds the terminating zero, so the storage is one unit larger than the capacity.
  EXPECT_EQ(s.m_inlineStorage[63], 0);

  ASSERT_TRUE(s.Append('x'));
  EXPECT_EQ(DataFlags(s), KEL_STRING_SHARED | KEL_STRING_TERMINATED);
  EXPECT_EQ(kelcore::Capacity(s.Text()), 126);  // the inline capacity doubled
  EXPECT_EQ(std::string(s.Data(), s.Length()), fits + "x");

  // A sole-owner shared buffer is kept for shorter texts.
  ASSERT_TRUE(s.Assign("short"));
  EXPECT_EQ(DataFlags(s), KEL_STRING_SHARED | KEL_STRING_TERMINATED);
}

TEST(InlineString, ANewBufferBelowTheInlineCapacityIsTheInlineOne) {
  kelcore::String shared("a text held by two");
  qvInlineString s;
  ASSERT_TRUE(s.Assign(shared.Text()));
  EXPECT_EQ(s.Text().m_data, shared.Data());  // shares
  // The buffer is shared with another string and cannot be written to, so a new one is needed; 5
  // units are below 63, which selects the inline buffer.
  ASSERT_TRUE(s.Assign("short"));
  EXPECT_EQ(s.Text().m_data, s.m_inlineStorage);
  EXPECT_EQ(s.Text().m_flags, 0x00010011u);
  EXPECT_EQ(std::string(shared.Data(), shared.Length()), "a text held by two");

  // 63 units need a new buffer that is not strictly below the inline capacity.
  kelcore::String other("another shared text");
  ASSERT_TRUE(s.Assign(other.Text()));
  const std::string exactly(63, 'e');
  // The same length stayed inline in the earlier test because that string was already in its own
  // buffer and needed no new one.
  ASSERT_TRUE(s.Assign(exactly.c_str()));
  EXPECT_EQ(DataFlags(s), KEL_STRING_SHARED | KEL_STRING_TERMINATED);
}

TEST(InlineString, WorksWithTheExports) {
  qvInlineWString w;
  KEL_WStringSetData(&w.Text(), L"inline", KEL_STRING_MEASURE);
  EXPECT_EQ(KEL_WStringGetLength(&w.Text()), 6u);
  EXPECT_EQ(w.Text().m_data, w.m_inlineStorage);
  qvInlineString s;
  EXPECT_EQ(KEL_UTF16ToUTF8(&w.Text(), &s.Text()), 0);
  EXPECT_TRUE(s.EqualsAscii("inline"));
  EXPECT_EQ(s.Text().m_flags & KEL_STRING_CLASS_INLINE, KEL_STRING_CLASS_INLINE);
  KEL_StringSetNull(&s.Text(), 1);
  EXPECT_TRUE(s.IsVoid());
  // Setting the string to null must keep the class flag, which marks the inline buffer as present.
  EXPECT_EQ(s.Text().m_flags & KEL_STRING_CLASS_INLINE, KEL_STRING_CLASS_INLINE);
}

TEST(InlineString, ConversionTemporariesGrowPastTheInlineBuffer) {
  std::string utf8;
  std::wstring expected;
  for (int i = 0; i < 100; ++i) {
    // Three UTF-8 bytes make one UTF-16 unit, so 300 bytes become 100 units, more than the 63 that
    // fit inline.
    utf8 += "\xE2\x82\xAC";
    expected += L'\x20AC';
  }
  qvInlineWString w;
  ASSERT_TRUE(kelcore::AppendUtf8AsUtf16(w.Text(), utf8.data(), static_cast<uint32>(utf8.size())));
  EXPECT_EQ(std::wstring(w.Data(), w.Length()), expected);
  EXPECT_NE(w.Text().m_data, w.m_inlineStorage);
}
