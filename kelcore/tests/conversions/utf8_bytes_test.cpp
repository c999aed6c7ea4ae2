// UTF-8 helpers on raw bytes.
#include <gtest/gtest.h>

#include <string.h>

#include "memory_guards.h"
#include "kelcore.h"

// The ranges together cover all 256 bytes. Continuation bytes and 0xFE and 0xFF count as length 1,
// so a walk that adds the table's value moves forward on any input.
TEST(Utf8Skip, LengthsByFirstByte) {
  const struct {
    int first, last;
    uint8 length;
  } ranges[] = {{0x00, 0xBF, 1}, {0xC0, 0xDF, 2}, {0xE0, 0xEF, 3}, {0xF0, 0xF7, 4},
                {0xF8, 0xFB, 5}, {0xFC, 0xFD, 6}, {0xFE, 0xFF, 1}};
  for (const auto& r : ranges) {
    // The counter is an int because an 8-bit one could never pass 0xFF, the end of the last range.
    for (int byte = r.first; byte <= r.last; ++byte) EXPECT_EQ(KEL_UTF8_Skip[byte], r.length) << byte;
  }
}

// The points sit on both sides of each change in length, such as 0x7FF with two bytes and 0x800
// with three. The codec does not judge them: 0xFFFF and values above 0x10FFFF are encoded too, and
// refusing those is left to the validating calls.
TEST(Utf8Codec, EncodesAndDecodesCodePoints) {
  const struct {
    uint32 point;
    const char* bytes;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
      {0x200000, "\xF8\x88\x80\x80\x80"},
      {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
      {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
  };
  for (const auto& c : cases) {
    // The longest sequence is six bytes, so buffer[length] is inside the array and stays zero
    // unless the encoder writes past its own bytes.
    char buffer[8] = {0};
    const int32 length = KEL_UnicharToUTF8(c.point, buffer);
    EXPECT_EQ(length, static_cast<int32>(strlen(c.bytes))) << std::hex << c.point;
    // With a null buffer the call only returns the length, which lets a caller measure first.
    EXPECT_EQ(KEL_UnicharToUTF8(c.point, nullptr), length);
    EXPECT_EQ(memcmp(buffer, c.bytes, length), 0) << std::hex << c.point;
    EXPECT_EQ(buffer[length], 0);  // no terminator written
    EXPECT_EQ(KEL_UTF8ToUnichar(c.bytes), c.point);
  }
}

TEST(Utf8Codec, DecodingStopsAtTheZeroByte) {
  // Size 3 includes the literal's zero byte. 0xE2 and 0x82 each give the payload 2, so the result
  // is 0x82, with no shift for the third byte that never came.
  GuardedBytes guarded("\xE2\x82", 3);  // a three-byte sequence cut by the terminator
  EXPECT_EQ(KEL_UTF8ToUnichar(guarded.Data()), (0x2u << 6) | 0x02);
  // The payload bits of 0xF0 are all zero, so decoding it alone gives 0.
  GuardedBytes lone("\xF0", 2);
  EXPECT_EQ(KEL_UTF8ToUnichar(lone.Data()), 0u);
}

TEST(Utf8Validate, AcceptsWellFormedTextOnly) {
  const struct {
    const char* bytes;
    int32 length;
    int32 valid;
    int32 end;
  } cases[] = {
      {"\xEF\xBF\xBE", 3, 0, 0},           // U+FFFE
      {"\xC2\xA9", -1, 1, 2},
      {"a\xC0\x80", -1, 0, 1},             // C0 never starts a sequence
      {"\xE0\x9F\xBF", -1, 0, 0},          // overlong
      {"\xED\xA0\x80", -1, 0, 0},          // surrogate
      {"ab\xEF\xB7\x90", -1, 0, 2},        // U+FDD0
      {"\xF0\x9F\x98\x80", 4, 1, 4},
      {"\xF4\x90\x80\x80", 4, 0, 0},       // above U+10FFFF
      {"\xF0\x9F\xBF\xBF", 4, 0, 0},       // U+1FFFF
      {"\xF8\x88\x80\x80\x80", -1, 0, 0},
      {"\x80", -1, 0, 0},
      {"a\0b", 3, 0, 1},                   // a zero byte inside the length
      {"abc", 2, 1, 2},                    // exactly the given length
      {"x\xE2\x82\xAC", 3, 0, 1},          // a sequence needing more than remains
      {"", -1, 1, 0},
  };
  // `end` is the start of the first refused sequence, or the end of the checked bytes when all are
  // valid. A length of -1 stops at the zero byte and accepts it as the end, while a zero byte
  // inside a given length is refused.
  for (const auto& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(KEL_UTF8Validate(c.bytes, c.length, &end), c.valid) << c.bytes;
    EXPECT_EQ(end - c.bytes, c.end) << c.bytes;
  }
  EXPECT_EQ(KEL_UTF8Validate("ok", -1, nullptr), 1);

  // Here the size leaves out the zero byte. The third byte of the sequence would be at index 3,
  // outside the block, so the check has to compare lengths before it reads.
  GuardedBytes truncated("a\xE2\x82", 3);
  EXPECT_EQ(KEL_UTF8Validate(truncated.Data(), 3, nullptr), 0);
}

// The accepted values are the nearest neighbours of the refused ones: 0xFDCF and 0xFDF0 enclose
// the refused block 0xFDD0 to 0xFDEF. Zero is valid as a code point although KEL_UTF8Validate
// refuses it inside a given length.
TEST(Utf8Validate, CodePoints) {
  const struct {
    uint32 point;
    int32 valid;
  } cases[] = {{0xFDD0, 0}, {0xFDEF, 0}, {0x1FFFF, 0}, {0x110000, 0}, {0xD800, 0}, {0xDFFF, 0},
               {0xFFFE, 0}, {0xFFFD, 1}, {0xFDCF, 1},  {0xFDF0, 1},   {0x10FFFD, 1}, {0, 1}};
  for (const auto& c : cases) EXPECT_EQ(KEL_UnicharValidate(c.point), c.valid) << std::hex << c.point;
}

// "a€b€c": a at 0, € at 1-3, b at 4, € at 5-7, c at 8.
static const char kText[] = "a\xE2\x82\xAC" "b\xE2\x82\xAC" "c";

// A count equal to the number of characters gives the end of the text: 5 characters, offset 9. One
// more, or a negative count, gives -1.
TEST(Utf8Offsets, CharactersToBytes) {
  const struct {
    int32 count, offset;
  } cases[] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {5, 9}, {6, -1}, {-1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(KEL_GetUTF8ByteOffset(kText, c.count), c.offset) << c.count;
    EXPECT_EQ(KEL_GetUTF8ByteOffset2(kText, c.count, 9), c.offset) << c.count;
  }
  EXPECT_EQ(KEL_GetUTF8ByteOffset("abc", 3), 3);
  EXPECT_EQ(KEL_GetUTF8ByteOffset("abc", 4), -1);
  // The second character starts at byte 1 and would end at 4, but the length of 3 cuts it there.
  // It still counts as one character, so a third one is not found.
  EXPECT_EQ(KEL_GetUTF8ByteOffset2(kText, 2, 3), 3);  // a cut sequence ends at the length
  EXPECT_EQ(KEL_GetUTF8ByteOffset2(kText, 3, 3), -1);
}

TEST(Utf8Offsets, ACutSequenceNeverStepsOverTheZeroByte) {
  // 0xE2 announces three bytes, which would lead to offset 4, beyond the block. The step has to
  // end at the zero byte, at offset 2.
  GuardedBytes guarded("a\xE2", 3);  // zero byte last, then the guard page
  EXPECT_EQ(KEL_GetUTF8ByteOffset(guarded.Data(), 2), 2);
  EXPECT_EQ(KEL_GetUTF8ByteOffset(guarded.Data(), 3), -1);
  EXPECT_EQ(KEL_UTF8OffsetToPtr(guarded.Data(), 2), guarded.Data() + 2);
}

TEST(Utf8Offsets, PointersAndCharacterOffsets) {
  EXPECT_EQ(KEL_UTF8OffsetToPtr(kText, 3), kText + 5);
  EXPECT_EQ(KEL_UTF8OffsetToPtr(kText, 0), kText);
  // A negative offset walks back by whole characters: from the end, over "c" to 8 and over the
  // euro sign to 5.
  EXPECT_EQ(KEL_UTF8OffsetToPtr(kText + 9, -2), kText + 5);
  EXPECT_EQ(KEL_UTF8OffsetToPtr(kText + 9, -5), kText);
  EXPECT_EQ(KEL_UTF8OffsetToPtr(kText + 4, -1), kText + 1);
  EXPECT_EQ(KEL_UTF8PtrToOffset(kText, kText + 8), 4);
  EXPECT_EQ(KEL_UTF8PtrToOffset(kText + 8, kText), -4);
  EXPECT_EQ(KEL_UTF8PtrToOffset(kText, kText), 0);
}

// Starts and results are character indexes, not byte offsets: the second euro sign is 3 although
// it lies at byte 5. The last argument, when 1, looks for a character outside the set. A set
// length of -1 means up to its zero byte, and a start of -1 in KEL_UTF8FindLast means the last
// character.
TEST(Utf8Find, SetsOfCharacters) {
  const char* euro = "\xE2\x82\xAC";
  EXPECT_EQ(KEL_UTF8FindFirst(kText, 9, 0, euro, -1, 0), 1);
  EXPECT_EQ(KEL_UTF8FindFirst(kText, 9, 2, euro, -1, 0), 3);
  EXPECT_EQ(KEL_UTF8FindFirst(kText, 9, 4, euro, -1, 0), -1);
  EXPECT_EQ(KEL_UTF8FindFirst(kText, 9, 9, euro, -1, 0), -1);
  EXPECT_EQ(KEL_UTF8FindFirst(kText, 9, 0, "a\xE2\x82\xAC", -1, 1), 2);
  EXPECT_EQ(KEL_UTF8FindFirst(kText, 9, 0, "xcb", 2, 0), 4);  // "xc" only
  EXPECT_EQ(KEL_UTF8FindLast(kText, 9, -1, euro, -1, 0), 3);
  EXPECT_EQ(KEL_UTF8FindLast(kText, 9, 2, euro, -1, 0), 1);
  EXPECT_EQ(KEL_UTF8FindLast(kText, 9, 0, euro, -1, 0), -1);
  EXPECT_EQ(KEL_UTF8FindLast(kText, 9, -1, "c", -1, 1), 3);
  EXPECT_EQ(KEL_UTF8FindLast(kText, 9, -1, "q", -1, 0), -1);
}

TEST(Utf8Find, FirstAndLastNotMatching) {
  EXPECT_EQ(KEL_UTF8FindFirstNotChar("aaab", 4, 'a', 0), 3);
  EXPECT_EQ(KEL_UTF8FindFirstNotChar("aaaa", 4, 'a', 0), -1);
  // A start past the end finds nothing when searching forward, but a backward search begins at the
  // last character instead, as the call with start 10 below shows.
  EXPECT_EQ(KEL_UTF8FindFirstNotChar("abaa", 4, 'a', 5), -1);
  EXPECT_EQ(KEL_UTF8FindFirstNotUnichar(kText, 9, 'a', 0), 1);
  EXPECT_EQ(KEL_UTF8FindFirstNotUnichar("\xE2\x82\xAC\xE2\x82\xAC" "x", 7, 0x20AC, 0), 2);
  EXPECT_EQ(KEL_UTF8FindLastNotChar("abaa", 4, 'a', 3), 1);
  EXPECT_EQ(KEL_UTF8FindLastNotChar("abaa", 4, 'a', 0), -1);
  EXPECT_EQ(KEL_UTF8FindLastNotUnichar("x\xE2\x82\xAC\xE2\x82\xAC", 7, 0x20AC, 10), 0);
  EXPECT_EQ(KEL_UTF8FindLastNotUnichar(kText, 9, 'c', 3), 3);
}

// The cut sequence counts as the third character, index 2. It equals no whole character, so a
// search for the euro sign fails while the searches for a character outside a set find it.
TEST(Utf8Find, NeverReadPastTheGivenBytes) {
  // "ab" and a cut euro sign, with nothing readable after it.
  GuardedBytes text("ab\xE2\x82", 4);
  const char* t = text.Data();
  EXPECT_EQ(KEL_UTF8FindFirst(t, 4, 0, "\xE2\x82\xAC", 3, 0), -1);
  EXPECT_EQ(KEL_UTF8FindFirst(t, 4, 0, "ab", 2, 1), 2);
  EXPECT_EQ(KEL_UTF8FindLast(t, 4, -1, "b", 1, 0), 1);
  EXPECT_EQ(KEL_UTF8FindLast(t, 4, -1, "b", 1, 1), 2);
  EXPECT_EQ(KEL_UTF8FindFirstNotUnichar(t, 4, 'a', 0), 1);
  EXPECT_EQ(KEL_UTF8FindFirstNotUnichar(t, 4, 'a', 2), 2);
  EXPECT_EQ(KEL_UTF8FindLastNotUnichar(t, 4, 'x', 10), 2);
  EXPECT_EQ(KEL_UTF8FindFirstNotChar(t, 4, 'a', 1), 1);

  // A cut sequence in the set matches nothing either. The plain search therefore finds no
  // character, and the inverted one accepts the last, index 1.
  GuardedBytes set("\xE2\x82", 2);  // a cut sequence in the set
  EXPECT_EQ(KEL_UTF8FindFirst("ab", 2, 0, set.Data(), 2, 0), -1);
  EXPECT_EQ(KEL_UTF8FindLast("ab", 2, -1, set.Data(), 2, 1), 1);
}
