// Conversions of the wide formatter, seen through KEL_swmprintf.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "kelcore.h"

namespace {

const wchar_t kFailed[] = L"<failed>";

std::wstring Format(const char16* format, ...) {
  va_list args;
  va_start(args, format);
  char16* text = KEL_vswmprintf(format, args);
  va_end(args);
  if (!text) return kFailed;
  std::wstring result(text);
  KEL_swmprintf_free(text);
  return result;
}

struct Row {
  std::wstring format;
  std::wstring expected;
  std::wstring actual;
};

template <typename... Args>
Row R(const wchar_t* expected, const char16* format, Args... args) {
  return {format, expected, Format(format, args...)};
}

void Check(const std::vector<Row>& rows) {
  for (const Row& row : rows) EXPECT_EQ(row.expected, row.actual) << "format: " << row.format;
}

TEST(WideFormat, IntegerFlagsWidthsAndPrecisions) {
  Check({
      R(L"   42", L"%5d", 42),
      R(L"42   |", L"%-5d|", 42),
      R(L"-0042", L"%05d", -42),
      R(L"+5", L"%+d", 5),
      R(L" 5", L"% d", 5),
      R(L"-5", L"% d", -5),
      R(L"+5", L"%+ d", 5),      // "+" cancels " "
      R(L"42   |", L"%-05d|", 42),  // "-" cancels "0"
      R(L"007", L"%.3d", 7),
      R(L"-007", L"%.3d", -7),
      R(L"  007", L"%05.3d", 7),  // a precision turns the zero fill into spaces
      R(L"  +007", L"%+6.3d", 7),
      R(L"", L"%.0d", 0),
      R(L"||", L"|%5.0d|", 0),  // not even the width's spaces
      R(L"1", L"%.0d", 1),
      R(L"0", L"%d", 0),
      R(L"-2147483648", L"%d", std::numeric_limits<int32>::min()),
      R(L"2147483647", L"%i", std::numeric_limits<int32>::max()),
      R(L"4294967295", L"%u", 0xFFFFFFFFu),
      R(L"5", L"%+u", 5),  // no sign for unsigned conversions
      R(L"   42", L"%*d", 5, 42),
      R(L"42   |", L"%*d|", -5, 42),  // a negative width left-justifies
      R(L"007", L"%.*d", 3, 7),
      R(L"0", L"%.*d", -1, 0),  // a negative precision is none
  });
}

TEST(WideFormat, BasesAndSizes) {
  Check({
      R(L"ff", L"%x", 255),
      R(L"FF", L"%X", 255),
      R(L"10", L"%o", 8),
      R(L"0000ff", L"%06x", 255),
      R(L"9029", L"%hu", 0x12345),
      R(L"2345", L"%hx", 0x12345),
      R(L"74565", L"%hd", 0x12345),  // a signed "h" keeps all 32 bits
      R(L"ffffffff", L"%lx", -1),
      R(L"-9223372036854775808", L"%lld", std::numeric_limits<int64>::min()),
      R(L"18446744073709551615", L"%Lu", std::numeric_limits<uint64>::max()),
      R(L"1777777777777777777777", L"%llo", std::numeric_limits<uint64>::max()),
      R(L"123456789ABCDEF0", L"%llX", 0x123456789ABCDEF0ull),
      R(L"beef", L"%p", 0xBEEF),
      // 64-bit arguments take 8 bytes of the list, the others 4.
      R(L"1 4294967298 3 x", L"%d %lld %d %S", 1, 0x100000002ll, 3, L"x"),
  });
}

TEST(WideFormat, CharactersAndWideText) {
  const char16* absent = nullptr;
  Check({
      R(L"A", L"%c", L'A'),
      R(L"  A|", L"%3c|", L'A'),
      R(L"A  |", L"%-3c|", L'A'),
      R(L"  A", L"%03c", L'A'),  // no zero fill for a unit
      R(L"\x1234", L"%c", 0x51234),  // the low 16 bits
      R(L"(null)", L"%S", absent),
      R(L"  (null)", L"%8S", absent),
      R(L"", L"%.0S", L"abc"),
      R(L"||", L"|%5.0S|", L"abc"),
      R(L"ab", L"%.2S", L"abc"),
      R(L"abc", L"%.5S", L"abc"),
      R(L"   ab", L"%5S", L"ab"),
      R(L"ab   |", L"%-5S|", L"ab"),
      R(L"000ab", L"%05S", L"ab"),
      R(L"  a", L"%*.*S", 3, 1, L"abc"),
  });
}

TEST(WideFormat, UTF8Text) {
  const char* absent = nullptr;
  Check({
      R(L"abc", L"%s", "abc"),
      R(L"\x20AC", L"%s", "\xE2\x82\xAC"),
      R(L"\xD83D\xDE00!", L"%s!", "\xF0\x9F\x98\x80"),
      R(L"(null)", L"%s", absent),
      R(L"\x20AC", L"%.1s", "\xE2\x82\xAC" "x"),  // the precision counts 16-bit units
      R(L"    \xE9|", L"%5s|", "\xC3\xA9"),
      R(L"\xE9    |", L"%-5s|", "\xC3\xA9"),
      R(L"", L"%.0s", "abc"),
      R(L"A", L"%s", "A\x80" "B"),  // the text conversion's rules apply
      R(L"", L"%s", ""),
  });
}

TEST(WideFormat, FloatingPoint) {
  Check({
      R(L"1.234568e+04", L"%e", 12345.678),
      R(L"1.230000E-04", L"%E", 0.000123),
      R(L"5e+00", L"%.0e", 5.0),
      R(L"1.00e+01", L"%.2e", 9.999),
      R(L"0.000000e+00", L"%e", 0.0),
      R(L"1.000000e+300", L"%e", 1e300),
      R(L"0.0001", L"%g", 0.0001),
      R(L"1e-05", L"%g", 0.00001),
      R(L"1.5e-05", L"%g", 1.5e-5),
      R(L"1E-10", L"%G", 1e-10),
      R(L"100000", L"%g", 100000.0),
      R(L"1e+06", L"%g", 1000000.0),
      R(L"1.23457e+08", L"%g", 123456789.0),
      R(L"1.23e+03", L"%.3g", 1234.5),
      R(L"2", L"%.0g", 1.5),
      R(L"0.5", L"%g", 0.5),
      R(L"0", L"%g", 0.0),
      R(L"000-1.5", L"%07.1f", -1.5),  // zeros in front of the sign
      R(L"1.500000", L"%f", 1.5),
      R(L"+1.000000", L"%+f", 1.0),
      R(L"1.000000", L"% f", 1.0),  // " " has no effect here
      R(L"     3.142|", L"%10.3f|", 3.14159),
      R(L"3.142     |", L"%-10.3f|", 3.14159),
      R(L"2", L"%.0f", 2.5),
      R(L"0", L"%.0f", 0.4),
      R(L"0.00", L"%.2f", 0.001),
      R(L"0.000000", L"%f", 0.0),
      R(L"10000000000000000000000.0", L"%.1f", 1e22),
      R(L"0.10000000000000000555111512312578270211815834045410", L"%.60f", 0.1),  // capped at 50
      R(L"179769313486231570814527423731704356798070567525844996598917476803157260780028538760589"
        L"558632766878171540458953514382464234321326889464182768467546703537516986049910576551282"
        L"076245490090389328944075868508455133942304583236903222948165808559332123348274797826204"
        L"144723168738177180919299881250404026184124858368.000000",
        L"%f", std::numeric_limits<double>::max()),
  });
}

TEST(WideFormat, InfinityAndNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Check({
      R(L"Infinity", L"%f", inf),
      R(L"-Infinity", L"%e", -inf),
      R(L"+Infinity", L"%+g", inf),
      R(L"Infinity", L"%E", inf),
      R(L"  Infinity", L"%10f", inf),
      R(L"NaN", L"%g", nan),
      R(L"NaN  |", L"%-5f|", nan),
  });
}

TEST(WideFormat, ArgumentNumbers) {
  Check({
      R(L"b a", L"%2$S %1$S", L"a", L"b"),
      R(L"7 7", L"%1$d %1$d", 7),
      R(L"1099511627776 7", L"%2$lld %1$d", 7, 1ll << 40),
      R(L"2.5 1 x", L"%3$g %1$d %2$S", 1, L"x", 2.5),
      R(L"   42|", L"%1$5d|", 42),
      R(L"5 %", L"%1$d %%", 5),
      // An argument that no conversion names still takes its 4 bytes.
      R(L"3 3 3", L"%3$d %3$d %3$d", 1, 2, 3),
  });
}

TEST(WideFormat, BadArgumentNumbersFailTheCall) {
  const char16* bad[] = {
      L"%1$d %d",     // numbered then unnumbered
      L"%d %1$d",     // unnumbered then numbered
      L"%1$d %y",     // an unknown conversion counts as unnumbered
      L"%0$d",        // numbers start at 1
      L"%2$d",        // above the count of numbered conversions
      L"%1$*d",       // "*" with numbers
      L"%1$.*d",
      L"%1$y",        // a numbered conversion outside the table
      L"%1$%",
      L"%1$d %1$S",   // one argument read as two types
      L"%1$d %1$lld",
      L"%99999999999$d",  // a number beyond 32 bits
  };
  for (const char16* format : bad) EXPECT_EQ(kFailed, Format(format, 1, 2, 3)) << format;
}

TEST(WideFormat, OtherCharactersAndLiterals) {
  Check({
      R(L"%y", L"%y"),
      R(L"%y", L"%-5.2y"),  // flags, width and precision are dropped
      R(L"%y!", L"%*y!", 5),  // "*" still takes its argument
      R(L"%", L"%%"),
      R(L"100%", L"100%"),      // a format that ends right after "%"
      R(L"abc%", L"abc%-5.2"),  // or inside a conversion
      R(L"", L""),
  });
  EXPECT_EQ(kFailed, Format(L"%2147483648d", 1));  // width beyond 32 bits
  EXPECT_EQ(kFailed, Format(L"%.2147483648d", 1));
  EXPECT_EQ(kFailed, Format(L"%*d", std::numeric_limits<int32>::min(), 1));
}

TEST(WideFormat, CountConversionStoresUnitsSoFar) {
  int32 first = -1, second = -1;
  EXPECT_EQ(L"ab   42cd", Format(L"ab%n%5dcd%n", &first, 42, &second));
  EXPECT_EQ(2, first);
  EXPECT_EQ(9, second);

  int32 numbered = -1;
  EXPECT_EQ(L"xy", Format(L"%2$S%1$n", &numbered, L"xy"));
  EXPECT_EQ(2, numbered);

  int32* none = nullptr;
  EXPECT_EQ(L"ab", Format(L"ab%n", none));  // a null pointer is not written
}

}  // namespace
