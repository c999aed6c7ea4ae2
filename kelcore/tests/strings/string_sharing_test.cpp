/*
 * Checks copy-on-write between containers. Copying a text with a shared buffer adds a reference,
 * and a writer that is not the sole holder first gets a buffer of its own, whether it is the copy
 * or the original. Texts that refer to a caller's array cannot be shared, so their units are
 * copied. The reference count is read straight from the buffer header to show that references are
 * taken and dropped at the right moment.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "text_fixture.h"

TEST(StringSharing, CopyOfASharedBufferTakesAReference) {
  Text8 a("hello");
  ASSERT_TRUE(a.m_c.m_flags & KEL_STRING_SHARED);
  Text8 b;
  EXPECT_EQ(KEL_StringCopy(&b.m_c, &a.m_c), 0);
  EXPECT_EQ(b.m_c.m_data, a.m_c.m_data);
  EXPECT_EQ(b.m_c.m_flags, KEL_STRING_SHARED | KEL_STRING_TERMINATED);
  EXPECT_EQ(ShareCount(a.m_c), 2);
}

TEST(StringSharing, WritingThroughASecondHolderCopiesFirst) {
  Text8 a("hello");
  Text8 b;
  KEL_StringCopy(&b.m_c, &a.m_c);
  char* data = nullptr;
  // KEL_STRING_MEASURE keeps the current length of 5 and asks just for write access.
  EXPECT_EQ(KEL_StringGetData(&b.m_c, KEL_STRING_MEASURE, &data), 5u);
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data, a.m_c.m_data);
  data[0] = 'J';
  EXPECT_EQ(a.Str(), "hello");
  EXPECT_EQ(b.Str(), "Jello");
  // Detaching gives back the reference to the old buffer, so each text is now the sole holder of
  // its own.
  EXPECT_EQ(ShareCount(a.m_c), 1);
  EXPECT_EQ(ShareCount(b.m_c), 1);

  // The sole holder writes in place.
  const char* before = a.m_c.m_data;
  EXPECT_EQ(KEL_StringGetData(&a.m_c, KEL_STRING_MEASURE, &data), 5u);
  EXPECT_EQ(data, before);
}

TEST(StringSharing, TheOriginalHolderAlsoCopiesBeforeWriting) {
  Text16 a(L"shared");
  Text16 b;
  KEL_WStringCopy(&b.m_c, &a.m_c);
  char16* data = nullptr;
  // Asking for 3 units cuts and detaches in one call; b must keep the full "shared".
  EXPECT_EQ(KEL_WStringGetData(&a.m_c, 3, &data), 3u);
  ASSERT_NE(data, nullptr);
  data[0] = L'S';
  EXPECT_EQ(a.Str(), L"Sha");
  EXPECT_EQ(b.Str(), L"shared");
}

TEST(StringSharing, FreeingOneHolderKeepsTheOther) {
  Text8 b;
  {
    Text8 a("survivor");
    KEL_StringCopy(&b.m_c, &a.m_c);
  }
  EXPECT_EQ(b.Str(), "survivor");
  // The buffer outlives its first holder: freeing a lowers the count from 2 to 1 instead of
  // releasing the memory.
  EXPECT_EQ(ShareCount(b.m_c), 1);
}

TEST(StringSharing, GetDataOnReferredTextNeverWritesTheCallersData) {
  char source[] = "abcd";
  qvStringContainer s;
  KEL_StringAlloc(&s, source, KEL_STRING_MEASURE, KEL_STRING_INIT_REFER);
  char* data = nullptr;
  // The cut to 2 units has to happen in a private copy, since writing a terminator into source
  // would damage the caller's text.
  EXPECT_EQ(KEL_StringGetData(&s, 2, &data), 2u);
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data, source);
  data[0] = 'X';
  EXPECT_STREQ(source, "abcd");
  EXPECT_EQ(std::string(s.m_data, s.m_length), "Xb");
  KEL_StringFree(&s);

  KEL_StringAlloc(&s, source, KEL_STRING_MEASURE, KEL_STRING_INIT_REFER);
  EXPECT_EQ(KEL_StringGetData(&s, KEL_STRING_MEASURE, &data), 4u);
  EXPECT_NE(data, source);
  // Five bytes take in the terminator of the new copy.
  EXPECT_EQ(memcmp(data, "abcd", 5), 0);
  KEL_StringFree(&s);
}

TEST(StringSharing, CopiesOfOtherTextsCopyTheUnits) {
  const char source[] = "referred";
  qvStringContainer referred;
  KEL_StringAlloc(&referred, source, KEL_STRING_MEASURE, KEL_STRING_INIT_REFER);
  Text8 copy("old text");
  // The referred array has no reference count in front of it and may go away before the copy, so
  // its units must be duplicated.
  KEL_StringCopy(&copy.m_c, &referred);
  EXPECT_NE(copy.m_c.m_data, source);
  EXPECT_EQ(copy.Str(), "referred");
  KEL_StringFree(&referred);

  // Copying onto itself changes nothing.
  KEL_StringCopy(&copy.m_c, &copy.m_c);
  EXPECT_EQ(copy.Str(), "referred");
  // A self-copy must neither leave an extra reference behind nor drop the sole one.
  EXPECT_EQ(ShareCount(copy.m_c), 1);
}

TEST(StringSharing, CopyOfAVoidTextIsVoid) {
  Text8 source;
  KEL_StringSetNull(&source.m_c, 1);
  Text8 destination("value");
  // The mark travels with the copy and the old "value" is discarded.
  KEL_StringCopy(&destination.m_c, &source.m_c);
  EXPECT_NE(KEL_StringIsNull(&destination.m_c), 0);
  EXPECT_EQ(KEL_StringGetLength(&destination.m_c), 0u);

  Text16 wsource;
  KEL_WStringSetNull(&wsource.m_c, 1);
  Text16 wdestination(L"value");
  KEL_WStringCopy(&wdestination.m_c, &wsource.m_c);
  EXPECT_NE(KEL_WStringIsNull(&wdestination.m_c), 0);
}

TEST(StringSharing, ReleasingAVoidedHolderDropsItsReference) {
  Text8 a("text");
  Text8 b;
  KEL_StringCopy(&b.m_c, &a.m_c);
  ASSERT_EQ(ShareCount(a.m_c), 2);
  // The reference goes as soon as the text is voided, not when b is freed at the end of the scope.
  KEL_StringSetNull(&b.m_c, 1);
  EXPECT_EQ(ShareCount(a.m_c), 1);
}
