// Sizes that do not fit the 32-bit arithmetic, adopted blocks without a
// terminator, and an exhausted heap.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "memory_guards.h"
#include "text_fixture.h"

TEST(StringLimits, WideLengthsWhoseByteSizeWouldWrapFail) {
  // With a terminator and two bytes per unit, 0x7FFFFFFF needs 0x100000000 bytes, which wraps to
  // 0. 0x7FFFFFFC needs 0xFFFFFFFA, which still fits and wraps only once the buffer header is
  // added.
  const uint32 lengths[] = {0x7FFFFFFF, 0x7FFFFFFC, 0x80000001, 0xFFFFFFFE};
  const char16 referred[] = L"referred";
  for (uint32 length : lengths) {
    Text16 shared(L"abc");
    Text16 empty;
    qvWStringContainer dependent;
    KEL_WStringAlloc(&dependent, referred, KEL_STRING_MEASURE, KEL_STRING_INIT_REFER);
    // One text with a shared buffer, one empty and one that refers to an array, since each reaches
    // the allocation from a different state.
    qvWStringContainer* texts[] = {&shared.m_c, &empty.m_c, &dependent};
    for (qvWStringContainer* text : texts) {
      const std::wstring before(text->m_data, text->m_length);
      const int32 capacity = KEL_WStringSetLength(text, length);
      // A huge value here would mean that a tiny wrapped buffer passes for a large one; -1 for a
      // text without a writable buffer is fine.
      EXPECT_LT(capacity, 0x10000) << std::hex << length;
      EXPECT_EQ(std::wstring(text->m_data, text->m_length), before);
      // A pointer that is not null beforehand shows that the failing call clears it.
      char16* data = reinterpret_cast<char16*>(1);
      EXPECT_EQ(KEL_WStringGetData(text, length, &data), 0u);
      EXPECT_EQ(data, nullptr);
      KEL_WStringReserve(text, length);
      EXPECT_EQ(std::wstring(text->m_data, text->m_length), before);
    }
    KEL_WStringFree(&dependent);
  }
}

TEST(StringLimits, DoublingPastTheLargestCapacityFails) {
  // One unit doubles to 0x80000000 units, whose 16-bit buffer size wraps.
  Text16 one(L"a");
  KEL_WStringSetLength(&one.m_c, 0x7FFFFFF0);
  EXPECT_EQ(one.Str(), L"a");

  // Doubling 300 goes through 0x4B000000 to 0x96000000 units, whose 16-bit size wraps; as a narrow
  // capacity the same number no longer fits a signed 32-bit value.
  std::wstring wide(300, L'w');
  Text16 w(wide.c_str());
  KEL_WStringSetLength(&w.m_c, 0x7FFFFFF0);
  EXPECT_EQ(w.Str(), wide);

  std::string narrow(300, 'n');
  Text8 s(narrow.c_str());
  KEL_StringSetLength(&s.m_c, 0x7FFFFFF0);
  EXPECT_EQ(s.Str(), narrow);
  KEL_StringSetLength(&s.m_c, 0x80000000);  // not a capacity at all
  EXPECT_EQ(s.Str(), narrow);
}

TEST(StringLimits, DuplicateOfALengthTooLargeToCopyIsNull) {
  const char16 units[] = L"short";
  qvWStringContainer s;
  // The length is a claim far beyond the array. Referring just records it, and the duplicate must
  // reject the size before it reads any units.
  KEL_WStringAlloc(&s, units, 0x7FFFFFFF, KEL_STRING_INIT_REFER);
  EXPECT_EQ(KEL_WStringDuplicate(&s), nullptr);  // (length + 1) * 2 does not fit
  KEL_WStringFree(&s);
}

TEST(StringLimits, AnAdoptedBlockWithoutTerminatorIsNotWrittenPastItsLength) {
  char* block = static_cast<char*>(KEL_Alloc(8));
  // The X bytes belong to the block but not to the text, so a terminator written at offset 4 shows
  // up in the comparison below.
  memcpy(block, "abcdXXXX", 8);  // the container gets the first 4 bytes only
  qvStringContainer s;
  KEL_StringAlloc(&s, block, 4, KEL_STRING_INIT_ADOPT | KEL_STRING_INIT_UNTERMINATED);

  char* data = nullptr;
  // The same length needs no new buffer, so the block itself is handed out although it has no
  // terminator.
  EXPECT_EQ(KEL_StringGetData(&s, 4, &data), 4u);
  EXPECT_EQ(data, block);
  KEL_StringSetLength(&s, 4);
  KEL_StringReserve(&s, 4);
  // One unit replaces one unit: the length stays 4 and the edit happens in place.
  KEL_StringReplace(&s, 1, 1, "Z", 1);
  EXPECT_EQ(memcmp(block, "aZcdXXXX", 8), 0);
  int32 terminated = -1;
  KEL_StringGetConstantData(&s, nullptr, &terminated);
  EXPECT_EQ(terminated, 0);

  // The terminator lands at offset 2, over the old 'c', and the text now counts as terminated.
  KEL_StringSetLength(&s, 2);  // a cut has room for the terminator
  EXPECT_EQ(s.m_data, block);
  EXPECT_EQ(memcmp(block, "aZ\0dXXXX", 8), 0);
  KEL_StringGetConstantData(&s, nullptr, &terminated);
  EXPECT_EQ(terminated, 1);
  KEL_StringFree(&s);
}

TEST(StringLimits, OutOfMemoryLeavesTheTextAsItWas) {
  const std::string big(8 << 20, 'b');
  Text8 s("small");
  Text8 shared("shared text");
  Text8 large(big.c_str(), static_cast<uint32>(big.size()));
  Text8 copy;
  // Results are checked once memory is back: a failing check needs memory too.
  uint32 grown;
  // Start values other than null, so that a null result is known to come from the call.
  char* grownData = reinterpret_cast<char*>(1);
  char* duplicate = reinterpret_cast<char*>(1);
  {
    // Memory is short only within this block; the three growing calls and the duplicate each need
    // about 8 MiB.
    LargeAllocationsFail exhausted;
    grown = KEL_StringGetData(&s.m_c, 8 << 20, &grownData);
    KEL_StringSetData(&s.m_c, big.c_str(), static_cast<uint32>(big.size()));
    KEL_StringReplace(&s.m_c, 0, 0, big.c_str(), static_cast<uint32>(big.size()));
    duplicate = KEL_StringDuplicate(&large.m_c);
    KEL_StringCopy(&copy.m_c, &large.m_c);  // sharing needs no allocation
  }
  EXPECT_EQ(grown, 0u);
  EXPECT_EQ(grownData, nullptr);
  EXPECT_EQ(duplicate, nullptr);
  EXPECT_EQ(s.Str(), "small");
  EXPECT_EQ(copy.m_c.m_data, large.m_c.m_data);
  char* data = nullptr;
  // The same request works once memory is back, so the failures left s usable.
  EXPECT_EQ(KEL_StringGetData(&s.m_c, 8 << 20, &data), 8u << 20);
  EXPECT_NE(data, nullptr);
}
