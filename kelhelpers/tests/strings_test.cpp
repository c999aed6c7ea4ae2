// The string converters, Substring and FormatString.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kelhelpers/boundary.h"
#include "kelhelpers/strings.h"

namespace {

// Builds the text from the stored length and not up to a terminator, so a wrong length or an
// embedded zero shows in the comparison.
std::string Text(const qvStringContainer& s) { return std::string(s.m_data, s.m_length); }
std::wstring Text(const qvWStringContainer& s) { return std::wstring(s.m_data, s.m_length); }

TEST(StringConverters, Utf8ToWideAndBack) {
  // "Grüße €" and a character outside the basic plane (U+1F600).
  const char utf8[] = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
  // wchar_t has 16 bits on Windows, so U+1F600 takes a surrogate pair: 0x1F600 - 0x10000 = 0xF600,
  // whose upper ten bits give D83D and lower ten DE00. In the UTF-8 literal the break before "e"
  // keeps that letter from being read as part of the hex escape.
  const wchar_t wide[] = L"Gr\u00FC\u00DFe \u20AC \xD83D\xDE00";
  KEL::LocalString source(utf8);

  qvWStringContainer converted;
  KEL::Utf8ToWide(converted, source.Get());
  EXPECT_EQ(Text(converted), std::wstring(wide));
  EXPECT_FALSE(KEL_WStringIsNull(&converted));

  qvStringContainer back;
  KEL::WideToUtf8(back, converted);
  EXPECT_EQ(Text(back), std::string(utf8));
  // Both results belong to the caller, and each kind has its own free function.
  KEL::FreeString(back);
  KEL::FreeWideString(converted);
}

TEST(StringConverters, ResultIsOwnedByTheCallerAndIndependent) {
  KEL::LocalWideString source(L"abc");
  qvStringContainer out;
  KEL::WideToUtf8(out, source.Get());
  // Overwrites the source after the conversion; if the result shared its buffer, the text below
  // would change.
  KEL_WStringSetData(source.Ptr(), L"xyz", KEL_STRING_MEASURE);
  EXPECT_EQ(Text(out), "abc");
  KEL::FreeString(out);
}

TEST(LocalString, StartsEmptyAndCopiesText) {
  KEL::LocalString empty;
  EXPECT_EQ(empty.Length(), 0u);
  // Empty and null are different states: a LocalString without text has length 0 but is not null.
  EXPECT_FALSE(KEL_StringIsNull(empty.Ptr()));
  KEL::LocalString text("photos");
  EXPECT_EQ(Text(text.Get()), "photos");
}

// KEL_STRING_MEASURE as the length asks for everything up to the end.
struct SubstringCase {
  uint32 start;
  uint32 length;
  const char* expected;
};

void PrintTo(const SubstringCase& c, std::ostream* os) { *os << c.start << "," << c.length; }

class SubstringOfAbcdef : public ::testing::TestWithParam<SubstringCase> {};

TEST_P(SubstringOfAbcdef, GivesTheRange) {
  KEL::LocalString source("abcdef");
  qvStringContainer out;
  KEL::Substring(out, source.Get(), GetParam().start, GetParam().length);
  EXPECT_EQ(Text(out), GetParam().expected);
  KEL::FreeString(out);
}

// The length is cut to what is left: start 4 with length 10 has 6 - 4 = 2 characters, "ef". Start
// 6 equals the length of the source and is still allowed; it gives an empty string.
INSTANTIATE_TEST_SUITE_P(Ranges, SubstringOfAbcdef,
                         ::testing::Values(SubstringCase{0, KEL_STRING_MEASURE, "abcdef"},
                                           SubstringCase{0, 6, "abcdef"},
                                           SubstringCase{3, KEL_STRING_MEASURE, "def"},
                                           SubstringCase{1, 2, "bc"},
                                           SubstringCase{4, 10, "ef"},
                                           SubstringCase{0, 0, ""},
                                           SubstringCase{6, 3, ""}));

TEST(Substring, StartPastTheEndIsAnInvalidArgument) {
  KEL::LocalString source("abcdef");
  qvStringContainer out;
  // 7 is one past the last allowed start of 6. Unlike an overlong length, it is refused and not
  // cut.
  EXPECT_EQ(KEL::Guarded([&] { KEL::Substring(out, source.Get(), 7, 1); }), KEL_E_INVALIDARG);
}

TEST(Substring, IsACopyOfTheBytes) {
  KEL::LocalString source("abcdef");
  qvStringContainer out;
  KEL::Substring(out, source.Get(), 2, 2);
  // Changes the source after the call; "cd" must stay, as the result may not point into the
  // source's buffer.
  KEL_StringSetData(source.Ptr(), "zzzzzz", KEL_STRING_MEASURE);
  EXPECT_EQ(Text(out), "cd");
  KEL::FreeString(out);
}

TEST(FormatString, ReplacesTheText) {
  // Begins with text so that the test can tell replacing from appending, which would give
  // "old42-x".
  KEL::LocalString out("old");
  // The `ul` suffix matters: %lu reads an unsigned long, and variable arguments are not converted
  // to fit the format.
  KEL::FormatString(out.Get(), "%lu%c%s", 42ul, '-', "x");
  EXPECT_EQ(Text(out.Get()), "42-x");
}

}  // namespace
