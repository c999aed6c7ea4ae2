// UTF-8 <-> UTF-16 container conversions.
#include <gtest/gtest.h>

#include <string>

#include "memory_guards.h"
#include "strings/text_fixture.h"

namespace {

// The destination starts with text so that leftovers of it would show in the result. The checks
// are EXPECT because the ASSERT forms return without a value and cannot be used in a function that
// returns one.
std::wstring Utf8ToUtf16(const std::string& bytes) {
  Text8 source(bytes.data(), static_cast<uint32>(bytes.size()));
  Text16 destination(L"previous text");
  EXPECT_EQ(KEL_UTF8ToUTF16(&source.m_c, &destination.m_c), 0);
  EXPECT_EQ(destination.m_c.m_data[destination.m_c.m_length], 0);
  return destination.Str();
}

std::string Utf16ToUtf8(const std::wstring& units) {
  Text16 source(units.data(), static_cast<uint32>(units.size()));
  Text8 destination("previous text");
  EXPECT_EQ(KEL_UTF16ToUTF8(&source.m_c, &destination.m_c), 0);
  return destination.Str();
}

}  // namespace

TEST(Utf8ToUtf16, DecodesAndReplacesBySequence) {
  // Literals such as "A\x80" "B" are split because B is a hexadecimal digit and would otherwise be
  // read as part of the escape.
  const struct {
    const char* bytes;
    const wchar_t* units;
  } cases[] = {
      {"abc", L"abc"},
      {"\xC3\xA9", L"\x00E9"},
      {"\xE2\x82\xAC", L"\x20AC"},
      {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
      {"\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},
      {"A\x80" "B", L"A"},             // an invalid first byte drops the rest
      {"A\xFE" "B", L"A"},
      {"A\xC3" "A", L""},              // a bad continuation byte: nothing
      {"\xC0\x80", L"\xFFFD"},         // overlong two-byte
      {"\xE0\x80\x80", L"\xFFFD"},     // overlong three-byte
      {"\xED\xA0\x80", L"\xFFFD"},     // surrogate
      {"\xEF\xBF\xBF", L"\xFFFD"},
      {"\xEF\xBF\xBE", L"\xFFFD"},
      {"\xF0\x80\x80\x80", L""},       // overlong four-byte: one unit for two counted
      {"\xF4\x90\x80\x80", L""},       // above U+10FFFF
      {"x\xF8\x88\x80\x80\x80", L"x\xFFFD"},  // five-byte
      {"\xFC\x84\x80\x80\x80\x80", L"\xFFFD"},  // six-byte
      {"ab\xE2\x82", L""},             // truncated at the end
  };
  // Broken input is never reported, since the helper expects 0 for every row; only the text
  // differs. An invalid first byte keeps what came before it, and a bad or absent continuation
  // byte empties the whole result. A complete sequence with a forbidden value becomes U+FFFD,
  // except in the four-byte form, which empties the result.
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.units) << c.bytes;
}

TEST(Utf8ToUtf16, NeverReadsPastTheGivenBytes) {
  const char* truncated[] = {"ab\xE2\x82", "\xF0\x9F\x98", "x\xFC\x84\x80", "\xC3"};
  for (const char* bytes : truncated) {
    GuardedBytes guarded(bytes, strlen(bytes));  // no terminator: the next byte faults
    // The container must refer to the guarded bytes themselves. A copy would lie elsewhere in
    // memory, and reading too far would go unnoticed.
    qvStringContainer source;
    KEL_StringAlloc(&source, guarded.Data(), static_cast<uint32>(strlen(bytes)),
                    KEL_STRING_INIT_REFER | KEL_STRING_INIT_UNTERMINATED);
    Text16 destination;
    EXPECT_EQ(KEL_UTF8ToUTF16(&source, &destination.m_c), 0);
    // Nothing is kept, not even the valid "ab" before the cut sequence.
    EXPECT_EQ(destination.m_c.m_length, 0u);
    Text16 viaString;
    EXPECT_EQ(KEL_StringToWString(&source, KEL_ENCODING_UTF8, &viaString.m_c), 0);
    EXPECT_EQ(viaString.m_c.m_length, 0u);
    KEL_StringFree(&source);
  }
}

// In the last row the first 0xD800 takes the second one with it, which leaves 0xDC00 alone, and
// that is dropped too. 0xFFFF is encoded here, although the way back turns it into U+FFFD.
TEST(Utf16ToUtf8, EncodesAndDropsBrokenSurrogates) {
  const struct {
    const wchar_t* units;
    const char* bytes;
  } cases[] = {
      {L"\x007F", "\x7F"},
      {L"\x0080", "\xC2\x80"},
      {L"\x07FF", "\xDF\xBF"},
      {L"\x0800", "\xE0\xA0\x80"},
      {L"\x20AC", "\xE2\x82\xAC"},
      {L"\xFFFF", "\xEF\xBF\xBF"},
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
      {L"\xD800\x0041", ""},       // a high surrogate takes the next unit with it
      {L"\x0041\xDC00", "A"},      // a lone low surrogate is dropped
      {L"\x0041\xD800", "A"},      // so is a high surrogate at the end
      {L"\xD800\xD800\xDC00", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.units), c.bytes);
}

TEST(Utf16ToUtf8, EveryCodePointRoundTrips) {
  std::wstring all;
  for (uint32 unit = 1; unit < 0x10000; ++unit) {
    // Lone surrogates are dropped by the encoder, and U+FFFE and U+FFFF come back as U+FFFD, so
    // none of these could survive the round trip. U+FDD0 to U+FDEF stay in: the conversions carry
    // them although KEL_UTF8Validate refuses them.
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    if (unit == 0xFFFE || unit == 0xFFFF) continue;
    all += static_cast<wchar_t>(unit);
  }
  // The step of 0x3FF lowers the low ten bits by one each time, so both halves of the pair vary:
  // 0x103FF is D800 DFFF and 0x107FE is D801 DFFE. After 1025 steps the loop lands exactly on
  // 0x10FFFF.
  for (uint32 point = 0x10000; point <= 0x10FFFF; point += 0x3FF) {
    all += static_cast<wchar_t>(0xD800 | ((point - 0x10000) >> 10));
    // The low half needs no subtraction because the low ten bits of 0x10000 are zero.
    all += static_cast<wchar_t>(0xDC00 | (point & 0x3FF));
  }
  const std::string utf8 = Utf16ToUtf8(all);
  EXPECT_EQ(Utf8ToUtf16(utf8), all);

  const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
}

TEST(ContainerConversions, AsciiWidensAndNarrowsByteForByte) {
  Text8 bytes("A\xE9\xFF");
  Text16 wide;
  EXPECT_EQ(KEL_ASCIIToUTF16(&bytes.m_c, &wide.m_c), 0);
  EXPECT_EQ(wide.Str(), L"A\x00E9\x00FF");

  // Narrowing keeps the low byte and reports no loss: 0x1234 becomes 0x34, the digit 4.
  Text16 units(L"A\x1234\x00E9");
  Text8 narrow("previous");
  EXPECT_EQ(KEL_UTF16ToASCII(&units.m_c, &narrow.m_c), 0);
  EXPECT_EQ(narrow.Str(), "A\x34\xE9");
}

// The same two bytes give two units when widened as ASCII and one when decoded as UTF-8, so a
// wrong choice of encoding shows at once.
TEST(ContainerConversions, StringExportsSelectTheEncoding) {
  Text8 utf8("\xC3\xA9");
  Text16 wide;
  EXPECT_EQ(KEL_StringToWString(&utf8.m_c, KEL_ENCODING_ASCII, &wide.m_c), 0);
  EXPECT_EQ(wide.Str(), L"\x00C3\x00A9");
  EXPECT_EQ(KEL_StringToWString(&utf8.m_c, KEL_ENCODING_UTF8, &wide.m_c), 0);
  EXPECT_EQ(wide.Str(), L"\x00E9");

  Text8 narrow;
  EXPECT_EQ(KEL_WStringToString(&wide.m_c, KEL_ENCODING_ASCII, &narrow.m_c), 0);
  EXPECT_EQ(narrow.Str(), "\xE9");
  EXPECT_EQ(KEL_WStringToString(&wide.m_c, KEL_ENCODING_UTF8, &narrow.m_c), 0);
  EXPECT_EQ(narrow.Str(), "\xC3\xA9");
}

TEST(ContainerConversions, AVoidDestinationStopsBeingVoid) {
  Text8 empty;
  Text16 wide;
  // Source and destination are both empty, so the null mark is the only thing the conversion can
  // change here.
  KEL_WStringSetNull(&wide.m_c, 1);
  KEL_UTF8ToUTF16(&empty.m_c, &wide.m_c);
  EXPECT_EQ(KEL_WStringIsNull(&wide.m_c), 0);

  Text8 narrow;
  KEL_StringSetNull(&narrow.m_c, 1);
  Text16 wempty;
  KEL_UTF16ToUTF8(&wempty.m_c, &narrow.m_c);
  EXPECT_EQ(KEL_StringIsNull(&narrow.m_c), 0);
}

TEST(ContainerConversions, TheSourceMayBeShared) {
  Text16 source(L"shared source text");
  Text16 copy;
  KEL_WStringCopy(&copy.m_c, &source.m_c);
  Text8 narrow;
  KEL_UTF16ToUTF8(&copy.m_c, &narrow.m_c);
  EXPECT_EQ(narrow.Str(), "shared source text");
  // The count is still 2 after the conversion: reading the source must neither detach the copy
  // from the shared block nor release it.
  EXPECT_EQ(ShareCount(source.m_c), 2);
}
