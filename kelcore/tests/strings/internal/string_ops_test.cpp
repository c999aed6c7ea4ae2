/*
 * Checks the string operations that String, WString and the free functions of kelcore perform on
 * the two container types. Text flows from a literal into an owner, an operation changes or views
 * it, and the result is compared both by content and by data pointer, flags or capacity, which
 * tell whether units were copied, shared or merely referred to. Edits and concatenation change a
 * destination in place, substrings are views that borrow the owner's buffer, and the heap helpers
 * return blocks that must be adopted by a container or given to KEL_Free.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "kelcore.h"
#include "strings/string_types.h"

using kelcore::String;
using kelcore::WString;

namespace {

// Built from pointer and length, so embedded zeros survive and views without a terminator can be
// read.
std::string Str(const qvStringContainer& s) { return std::string(s.m_data, s.m_length); }
std::wstring Str(const qvWStringContainer& s) { return std::wstring(s.m_data, s.m_length); }

}  // namespace

// Each step works on the result of the one before: Cut(1, 2) drops "bc" from "abc123def", and
// Replace at offset 100 of a 7-unit text appends instead of failing.
TEST(StringOps, EditsFollowTheContainerRules) {
  String s("abcdef");
  EXPECT_TRUE(s.Insert(3, "123"));
  EXPECT_EQ(Str(s), "abc123def");
  s.Cut(1, 2);
  EXPECT_EQ(Str(s), "a123def");
  EXPECT_TRUE(s.Replace(100, 5, "!"));
  EXPECT_EQ(Str(s), "a123def!");
  s.Truncate(4);
  EXPECT_EQ(Str(s), "a123");
  // Truncating to more than the current length leaves the text alone; it never pads.
  s.Truncate(10);
  EXPECT_EQ(Str(s), "a123");
  EXPECT_EQ(s.Data()[4], 0);
  EXPECT_TRUE(s.SetLength(2));
  EXPECT_EQ(Str(s), "a1");
}

TEST(StringOps, CopiesOfOwnersShareTheirBuffer) {
  WString a(L"shared");
  WString b(a);
  EXPECT_EQ(a.Data(), b.Data());
  char16* writable = b.MakeWritable();
  ASSERT_NE(writable, nullptr);
  // The second holder must detach before it writes, otherwise the 'S' would appear in a as well.
  EXPECT_NE(writable, a.Data());
  writable[0] = L'S';
  EXPECT_EQ(Str(a), L"shared");
  EXPECT_EQ(Str(b), L"Shared");
}

TEST(StringOps, AdoptingNullMakesTheTextVoid) {
  String s("value");
  // Adopting null is how a missing value comes in: the text becomes void, not merely empty.
  kelcore::Adopt(s.Text(), static_cast<char*>(nullptr));
  EXPECT_TRUE(s.IsVoid());
  EXPECT_EQ(s.Length(), 0u);
  char* block = kelcore::HeapCopy("adopted", kelcore::kMeasure);
  // Ownership of the block passes to s here, so the test must not free it. The equal data pointer
  // below shows that nothing was copied.
  kelcore::Adopt(s.Text(), block);
  EXPECT_FALSE(s.IsVoid());
  EXPECT_EQ(s.Data(), block);
  // The mask limits the check to the low 16 bits of the flag word.
  EXPECT_EQ(s.Text().m_flags & 0xFFFF, KEL_STRING_OWNED | KEL_STRING_TERMINATED);
}

TEST(StringOps, SubstringsAreClampedDependentViews) {
  String s("abcdef");
  const qvStringContainer middle = kelcore::Substring(s.Text(), 2, 2);
  EXPECT_EQ(Str(middle), "cd");
  // The view points into the buffer of s, so it is usable only while s keeps that buffer.
  EXPECT_EQ(middle.m_data, s.Data() + 2);
  // "cd" is followed by 'e', so the view cannot claim a terminator. The tail below ends where s
  // ends and inherits its terminator.
  EXPECT_EQ(middle.m_flags, 0u);
  const qvStringContainer tail = kelcore::Substring(s.Text(), 4);
  EXPECT_EQ(Str(tail), "ef");
  EXPECT_EQ(tail.m_flags, KEL_STRING_TERMINATED);
  EXPECT_EQ(Str(kelcore::Substring(s.Text(), 10, 3)), "");
  // Five of the six units lie before the offset, so the requested 100 are clamped to 1. Offset 10
  // above is past the end and gives an empty view.
  EXPECT_EQ(Str(kelcore::Substring(s.Text(), 5, 100)), "f");
  // A view has no buffer of its own to write to, which is reported as capacity -1.
  EXPECT_EQ(kelcore::Capacity(middle), -1);
}

// Offsets in "Hello, hello world": the capital H is at 0, the comma at 5, the second "hello" at 7,
// 'w' at 13 and the last 'l' at 16. Results are absolute positions even when the search starts
// later.
TEST(StringOps, Searches) {
  String s("Hello, hello world");
  EXPECT_EQ(kelcore::Find(s.Text(), "hello", 5), 7);
  EXPECT_EQ(kelcore::Find(s.Text(), "hello", 5, 0, kelcore::CompareUnitsIgnoreCase<char>), 0);
  EXPECT_EQ(kelcore::Find(s.Text(), "hello", 5, 8, kelcore::CompareUnitsIgnoreCase<char>), -1);
  // An empty pattern matches right where the search starts.
  EXPECT_EQ(kelcore::Find(s.Text(), "", 0, 3), 3);
  // "world" starts at 13 and the text ends at 18, so the sixth unit has nothing to match; the
  // search must not look past the length.
  EXPECT_EQ(kelcore::Find(s.Text(), "world!", kelcore::kMeasure), -1);
  EXPECT_TRUE(kelcore::StartsWith(s.Text(), "HELLO", 5, kelcore::CompareUnitsIgnoreCase<char>));
  EXPECT_FALSE(kelcore::StartsWith(s.Text(), "HELLO", 5));
  EXPECT_EQ(kelcore::FindUnit(s.Text(), 'l'), 2);
  EXPECT_EQ(kelcore::FindUnit(s.Text(), 'l', 5), 9);
  EXPECT_EQ(kelcore::FindLastUnit(s.Text(), 'l'), 16);
  EXPECT_EQ(kelcore::FindLastUnit(s.Text(), 'z'), -1);
  EXPECT_EQ(kelcore::FindFirstOf(s.Text(), ", ", 2), 5);
  EXPECT_EQ(kelcore::FindFirstOf(s.Text(), "xyzw", 4, 6), 13);

  // The literal is split because the 'e' would otherwise be read as another hex digit. Folding
  // maps one unit to one unit, so the match still starts at 7 and its last 'k' meets U+212A.
  WString w(L"Stra\x00DF" L"e KELVIN \x212A");
  EXPECT_EQ(kelcore::Find(w.Text(), L"kelvin k", 8, 0, kelcore::CompareUnitsIgnoreCase<char16>), 7);
}

// Besides A to Z just two other units here fold, U+0130 and U+212A, both to ASCII letters. '@' and
// '[' are the neighbours of the range, and U+00C0 shows that accented capitals stay as they are.
TEST(StringOps, FoldCase) {
  const struct {
    char16 unit, folded;
  } cases[] = {{L'A', L'a'}, {L'Z', L'z'}, {L'a', L'a'}, {L'@', L'@'}, {L'[', L'['},
               {0x0130, L'i'}, {0x212A, L'k'}, {0x00C0, 0x00C0}, {0x0131, 0x0131}};
  for (const auto& c : cases) EXPECT_EQ(kelcore::FoldCase(c.unit), c.folded) << std::hex << c.unit;
}

TEST(StringOps, EqualityWithZeroTerminatedTexts) {
  WString w(L"caf\x00E9");
  // The byte 0xE9 must widen to 0x00E9; a sign-extended char would give 0xFFE9 and the texts would
  // differ.
  EXPECT_TRUE(kelcore::EqualsAscii(w.Text(), "caf\xE9"));  // bytes widened
  EXPECT_FALSE(kelcore::EqualsAscii(w.Text(), "cafe"));
  EXPECT_FALSE(kelcore::EqualsAscii(w.Text(), nullptr));
  WString empty;
  EXPECT_TRUE(kelcore::EqualsAscii(empty.Text(), nullptr));
  EXPECT_TRUE(kelcore::EqualsUnits(w.Text(), L"caf\x00E9"));
  // A matching prefix is not enough: the other text has to end where the container ends.
  EXPECT_FALSE(kelcore::EqualsUnits(w.Text(), L"caf"));
}

TEST(StringOps, ConcatenationWritesTheFragmentsInOrder) {
  String a("ab"), b("cd"), result("old");
  const qvStringContainer* parts[] = {&a.Text(), &b.Text(), &a.Text()};
  ASSERT_TRUE(kelcore::Concat(result.Text(), parts, 3));
  EXPECT_EQ(Str(result), "abcdab");

  // The destination among its own fragments: built aside first.
  const qvStringContainer* again[] = {&b.Text(), &result.Text(), &b.Text()};
  ASSERT_TRUE(kelcore::Concat(result.Text(), again, 3));
  EXPECT_EQ(Str(result), "cdabcdabcd");
  // The view covers "abcd" inside the buffer that the next call replaces, so overlap must be
  // noticed by address and not just by comparing containers. Don't use the view after that call.
  const qvStringContainer view = kelcore::Substring(result.Text(), 2, 4);
  const qvStringContainer* part[] = {&view, &view};
  ASSERT_TRUE(kelcore::Concat(result.Text(), part, 2));
  EXPECT_EQ(Str(result), "abcdabcd");

  ASSERT_TRUE(kelcore::Concat(result.Text(), parts, 0));
  EXPECT_EQ(result.Length(), 0u);
}

TEST(StringOps, SmallFormattedText) {
  kelcore::SmallFormattedText number("%d-%s", 42, "x");
  EXPECT_EQ(Str(number.Text()), "42-x");
  EXPECT_EQ(kelcore::Capacity(number.Text()), -1);
  // Longer output is cut to 15 units without an error, here after the 'e'.
  kelcore::SmallFormattedText cut("%s", "0123456789abcdefghij");
  EXPECT_EQ(Str(cut.Text()), "0123456789abcde");
}

TEST(StringOps, HeapCopies) {
  // Narrowing keeps the low byte of each unit, so U+1234 becomes 0x34. Comparing 4 bytes includes
  // the terminator.
  char* narrow = kelcore::HeapNarrow(L"A\x1234\x00E9", 3);
  EXPECT_EQ(memcmp(narrow, "A\x34\xE9", 4), 0);
  KEL_Free(narrow);
  char16* widened = kelcore::HeapWiden("A\xE9", kelcore::kMeasure);
  EXPECT_STREQ(widened, L"A\x00E9");
  KEL_Free(widened);
  // The explicit length of 9 carries the embedded zero along; the tenth unit is the added
  // terminator.
  char16* copy = kelcore::HeapCopy(L"wide\0tail", 9);
  EXPECT_EQ(std::wstring(copy, 10), std::wstring(L"wide\0tail\0", 10));
  KEL_Free(copy);
  char16* utf16 = kelcore::HeapUtf8ToUtf16("\xE2\x82\xAC!", kelcore::kMeasure);
  EXPECT_STREQ(utf16, L"\x20AC!");
  KEL_Free(utf16);
  // 0xC3 announces a continuation byte but 'a' follows. The valid first 'a' is dropped too: the
  // caller gets an empty block, which still has to be freed, and not a partial text.
  char16* rolledBack = kelcore::HeapUtf8ToUtf16(
      "a\xC3"
      "a",
      3);
  EXPECT_STREQ(rolledBack, L"");
  KEL_Free(rolledBack);
}

TEST(StringOps, TheStaticEmptyWideText) {
  const qvWStringContainer& empty = kelcore::EmptyWideText();
  EXPECT_EQ(&empty, &kelcore::EmptyWideText());
  EXPECT_EQ(empty.m_length, 0u);
  EXPECT_EQ(empty.m_data[0], 0);
  // With neither an owned nor a shared mark, a container that refers to this text has nothing to
  // release.
  EXPECT_EQ(empty.m_flags, KEL_STRING_TERMINATED);
}
