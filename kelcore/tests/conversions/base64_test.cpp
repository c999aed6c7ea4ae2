/*
 * Checks base64 in both directions against known pairs, then at the edges: a length of 0, sizes
 * too large for the result, malformed text and buffers supplied by the caller. Results allocated
 * by the library are freed with KEL_Free, while a caller's buffer is returned as the same pointer.
 * Filler bytes and guarded memory show how far a call writes.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "memory_guards.h"
#include "kelcore.h"

namespace {

std::string Encode(const std::string& bytes) {
  char* text = KEL_Base64Encode(bytes.data(), static_cast<uint32>(bytes.size()), nullptr);
  EXPECT_NE(text, nullptr);
  std::string result = text ? text : "";
  KEL_Free(text);
  return result;
}

}  // namespace

TEST(Base64Encode, PadsTheLastGroup) {
  // One byte, "a" or 0x61, splits into the 6-bit values 24 and 16, which are Y and Q, and two =
  // signs fill the group. The bytes 00 FF 10 give 0, 15, 60 and 16, or AP8Q; their length is
  // explicit because they begin with a zero.
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"a", "YQ=="},  {"ab", "YWI="}, {"abc", "YWJj"},
      {"abcd", "YWJjZA=="}, {std::string("\0\xFF\x10", 3), "AP8Q"},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.bytes), c.text);

  char* measured = KEL_Base64Encode("abc", 0, nullptr);  // length 0 measures
  ASSERT_NE(measured, nullptr);
  EXPECT_STREQ(measured, "YWJj");
  KEL_Free(measured);
  char* empty = KEL_Base64Encode("", 0, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  KEL_Free(empty);
}

TEST(Base64Encode, ACallersBufferGetsNoTerminator) {
  char buffer[16];
  memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(KEL_Base64Encode("abcd", 4, buffer), buffer);
  // Four bytes encode to 8 characters, so the ninth must still be the filler.
  EXPECT_EQ(std::string(buffer, 9), "YWJjZA==#");
}

TEST(Base64Encode, ASizeBeyond32BitsIsRefused) {
  // 0xC0000000 bytes form 0x40000000 groups of three, and four characters for each make exactly
  // 2^32, one more than 32 bits can hold.
  EXPECT_EQ(KEL_Base64Encode("x", 0xC0000000u, nullptr), nullptr);
  EXPECT_EQ(KEL_Base64Encode("x", 0xFFFFFFFFu, nullptr), nullptr);
}

TEST(Base64Decode, GivesTheBytesAndATerminator) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"YQ==", "a"}, {"YQ", "a"}, {"YWI=", "ab"}, {"YWI", "ab"}, {"YWJj", "abc"},
      {"YWJjZA==", "abcd"}, {"AP8Q", std::string("\0\xFF\x10", 3)}, {"", ""},
  };
  for (const auto& c : cases) {
    char* bytes = KEL_Base64Decode(c.text, 0, nullptr);
    ASSERT_NE(bytes, nullptr) << c.text;
    // Compares by explicit length because decoded bytes may include zeros.
    EXPECT_EQ(std::string(bytes, c.bytes.size()), c.bytes) << c.text;
    EXPECT_EQ(bytes[c.bytes.size()], 0);
    KEL_Free(bytes);
  }
  char* part = KEL_Base64Decode("YWJjZA==", 4, nullptr);  // the given length only
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "abc");
  KEL_Free(part);
}

TEST(Base64Decode, RefusesBadInput) {
  // Y and YWJjZ leave a single character over, whose 6 bits cannot fill a byte. The others have
  // misplaced or excess padding, or a character outside the alphabet.
  const char* bad[] = {"Y", "YWJjZ", "YQ=A", "Y!==", "YQ==YQ==", "====", "Y===", "YW J"};
  for (const char* text : bad) EXPECT_EQ(KEL_Base64Decode(text, 0, nullptr), nullptr) << text;
  EXPECT_EQ(KEL_Base64Decode(nullptr, 4, nullptr), nullptr);
  char buffer[8];
  EXPECT_EQ(KEL_Base64Decode("YQ=A", 0, buffer), nullptr);
}

TEST(Base64Decode, ACallersBufferReceivesOnlyTheDecodedBytes) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {{"YQ==", "a"}, {"YWI=", "ab"}, {"YWJj", "abc"}, {"YWJjZA==", "abcd"},
               {"YWJjZGU", "abcde"}};
  for (const auto& c : cases) {
    const size_t length = strlen(c.bytes);
    char buffer[16];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(KEL_Base64Decode(c.text, 0, buffer), buffer);
    EXPECT_EQ(std::string(buffer, length + 1), std::string(c.bytes) + "#") << c.text;

    // A buffer of exactly the decoded length, right before a guard page.
    std::string fill(length, '#');
    // With no room to spare, writing a terminator or a whole 3-byte group for a shorter result
    // would touch the guard page.
    GuardedBytes exact(fill.data(), length);
    EXPECT_EQ(KEL_Base64Decode(c.text, 0, exact.Data()), exact.Data());
    EXPECT_EQ(std::string(exact.Data(), length), c.bytes);
  }
}
