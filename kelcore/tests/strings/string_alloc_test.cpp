/*
 * Checks how the alloc exports set up a container and who owns the data afterwards. By default the
 * units are copied, the refer flag borrows the caller's data, and the adopt flag hands over a
 * KEL_Alloc block that the matching free call releases. The tests read the flag word and the data
 * pointer after each call, then free the container, which must release just what it owns.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "text_fixture.h"

// With null data the given length and flags have no effect: neither refer, adopt nor unterminated
// shows up in the flag word.
TEST(StringAlloc, NullDataGivesTheEmptyTerminatedText) {
  const struct {
    uint32 length;
    uint32 flags;
  } cases[] = {{0, 0}, {5, 0}, {KEL_STRING_MEASURE, 0}, {KEL_STRING_MEASURE, 8}, {3, 2}, {3, 4 | 8}};
  for (const auto& c : cases) {
    qvStringContainer s;
    // Filling the container with garbage proves that the call sets each field itself and reads
    // none of them.
    memset(&s, 0xAB, sizeof(s));
    EXPECT_EQ(KEL_StringAlloc(&s, nullptr, c.length, c.flags), 0);
    EXPECT_EQ(s.m_length, 0u);
    EXPECT_EQ(s.m_flags, 1u) << "flags " << c.flags;
    EXPECT_EQ(s.m_data[0], 0);
    EXPECT_EQ(KEL_StringIsNull(&s), 0);
    KEL_StringFree(&s);
  }
}

TEST(StringAlloc, MeasuringAnUnterminatedTextIsRefusedAndTouchesNothing) {
  qvStringContainer s;
  memset(&s, 0xAB, sizeof(s));
  qvStringContainer before = s;
  // Measuring looks for a terminator, which the other flag says is absent, so the two cannot be
  // combined. The byte comparison shows that a refused call leaves even an uninitialised container
  // alone.
  EXPECT_EQ(KEL_StringAlloc(&s, "abc", KEL_STRING_MEASURE, KEL_STRING_INIT_UNTERMINATED),
            KEL_E_INVALIDARG);
  EXPECT_EQ(memcmp(&s, &before, sizeof(s)), 0);

  qvWStringContainer w;
  memset(&w, 0xCD, sizeof(w));
  qvWStringContainer wbefore = w;
  EXPECT_EQ(KEL_WStringAlloc(&w, L"abc", KEL_STRING_MEASURE, KEL_STRING_INIT_REFER | 8),
            KEL_E_INVALIDARG);
  EXPECT_EQ(memcmp(&w, &wbefore, sizeof(w)), 0);
}

TEST(StringAlloc, WithoutReferOrAdoptTheDataIsCopied) {
  char source[] = "abcdef";
  Text8 measured(source);
  EXPECT_NE(measured.m_c.m_data, source);
  EXPECT_EQ(measured.Str(), "abcdef");

  qvStringContainer part;
  // The unterminated flag describes the source, where 'd' follows the three units. The copy gets a
  // terminator of its own and is marked so.
  EXPECT_EQ(KEL_StringAlloc(&part, source, 3, KEL_STRING_INIT_UNTERMINATED), 0);
  source[0] = 'X';
  EXPECT_EQ(std::string(part.m_data, part.m_length), "abc");
  EXPECT_EQ(part.m_data[3], 0);
  EXPECT_TRUE(part.m_flags & KEL_STRING_TERMINATED);
  KEL_StringFree(&part);
}

// Init flags and the stored word use different bits: 8 as an init flag means unterminated, while
// in the word it goes with adoption. When refer and adopt are both given, adopt wins, hence 9 for
// 2 | 4.
TEST(StringAlloc, ReferAndAdoptPointAtTheCallersData) {
  const struct {
    uint32 flags;
    uint32 word;
  } cases[] = {{2, 1}, {2 | 8, 0}, {4, 9}, {4 | 8, 8}, {2 | 4, 9}};
  for (const auto& c : cases) {
    char* block = static_cast<char*>(KEL_Alloc(4));
    memcpy(block, "xyz", 4);
    qvStringContainer s;
    ASSERT_EQ(KEL_StringAlloc(&s, block, 3, c.flags), 0);
    EXPECT_EQ(s.m_data, block);
    EXPECT_EQ(s.m_length, 3u);
    EXPECT_EQ(s.m_flags, c.word) << "init flags " << c.flags;
    int32 terminated = -1;
    const char* data = nullptr;
    EXPECT_EQ(KEL_StringGetConstantData(&s, &data, &terminated), 3u);
    EXPECT_EQ(data, block);
    EXPECT_EQ(terminated, (c.flags & 8) ? 0 : 1);
    KEL_StringFree(&s);
    // Adopted blocks went with the container; freeing them again here would be a double free.
    if (!(c.flags & 4)) KEL_Free(block);
  }
}

TEST(StringAlloc, ReferredDataIsNeverFreed) {
  static const char kText[] = "static text";
  qvStringContainer s;
  KEL_StringAlloc(&s, kText, KEL_STRING_MEASURE, KEL_STRING_INIT_REFER);
  KEL_StringFree(&s);  // freeing static storage would bring the heap down
  qvWStringContainer w;
  KEL_WStringAlloc(&w, L"static", KEL_STRING_MEASURE, KEL_STRING_INIT_REFER);
  KEL_WStringFree(&w);
  EXPECT_STREQ(kText, "static text");
}

TEST(StringAlloc, AdoptedBlocksAreFreedWithTheContainer) {
  // 3000 MiB in turn: more than a 32-bit process could hold if the blocks leaked.
  for (int i = 0; i < 3000; ++i) {
    char* block = static_cast<char*>(KEL_Alloc(1 << 20));
    ASSERT_NE(block, nullptr) << "after " << i << " blocks";
    block[0] = 0;
    qvStringContainer s;
    // The length is 0, yet the block must still be released: ownership depends on the flag and not
    // on the text being non-empty.
    KEL_StringAlloc(&s, block, 0, KEL_STRING_INIT_ADOPT);
    KEL_StringFree(&s);
  }
}

TEST(StringAlloc, ANullContainerIsAccepted) {
  EXPECT_EQ(KEL_StringAlloc(nullptr, "abc", KEL_STRING_MEASURE, 0), 0);
  EXPECT_EQ(KEL_WStringAlloc(nullptr, L"abc", 3, KEL_STRING_INIT_REFER), 0);
}

TEST(StringDuplicate, GivesAHeapCopyWithATerminator) {
  Text8 s("ab\0cd", 5);
  char* copy = KEL_StringDuplicate(&s.m_c);
  ASSERT_NE(copy, nullptr);
  // Six bytes cover the embedded zero and the terminator, so a copy that stopped at the first zero
  // would fail.
  EXPECT_EQ(memcmp(copy, "ab\0cd\0", 6), 0);
  KEL_Free(copy);

  Text16 w(L"wide");
  char16* wcopy = KEL_WStringDuplicate(&w.m_c);
  ASSERT_NE(wcopy, nullptr);
  EXPECT_STREQ(wcopy, L"wide");
  KEL_Free(wcopy);
}
