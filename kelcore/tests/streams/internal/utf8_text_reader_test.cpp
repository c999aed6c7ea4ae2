// The UTF-8 text reader: decoding, refills that cut sequences, bad bytes,
// the end and Close.
#include <gtest/gtest.h>

#include "streams/stream_fakes.h"
#include "streams/utf8_text_reader.h"

using namespace streamtest;

namespace {

// Scripted byte streams are decoded to UTF-16 units and compared with the expected text, with the
// size of the input pieces varied so that sequences are cut in different places. Decoded builds
// the source, wraps it with this helper and drains it through ReadUnits, which also hands back the
// result that ended the loop. The tests on the end, on failures and on ReadSegments drive a reader
// directly, since there the result and count of single calls matter. Reads move the reader
// forward, so the order of calls within a test is part of what it checks.
kelcore::InterfacePtr<qvIUnicharInputStream> ReaderOver(qvIInputStream* input) {
  kelcore::InterfacePtr<qvIUnicharInputStream> reader;
  EXPECT_EQ(kelcore::NewUtf8TextReader(input, reader.Receive()), KEL_OK);
  return reader;
}

// Every unit of the reader, in reads of `chunk` units; the last result in `rv`.
std::wstring ReadUnits(qvIUnicharInputStream* reader, uint32 chunk = 5, qvresult* rv = nullptr) {
  std::wstring all;
  // `chunk` must stay within these 64 units, as it is passed on unchecked.
  char16 buffer[64];
  for (;;) {
    uint32 read = 0;
    qvresult result = reader->Read(buffer, chunk, &read);
    // Stored before the loop is left, so the caller can tell a clean end (KEL_OK, nothing read)
    // from a failure; text gathered before a failure is still returned.
    if (rv) *rv = result;
    if (KEL_FAILED(result) || read == 0) break;
    all.append(buffer, read);
  }
  return all;
}

// `piece` caps how many bytes the source gives per read; the default is in effect no cap.
std::wstring Decoded(const std::string& bytes, uint32 piece = 0xFFFFFFFF) {
  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(new ScriptedInput(bytes, piece));
  kelcore::InterfacePtr<qvIUnicharInputStream> reader = ReaderOver(source.Get());
  // Starts as an error, so the check below passes only if a read really reported KEL_OK.
  qvresult rv = KEL_E_UNEXPECTED;
  std::wstring text = ReadUnits(reader.Get(), 5, &rv);
  EXPECT_EQ(rv, KEL_OK);
  return text;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::wstring units;
};

// A bad sequence reads as U+FFFD and the text goes on; supplementary
// characters take two units.
TEST(Utf8TextReader, DecodesAndReplacesBadSequences) {
  // A sequence cut short gives one U+FFFD for the bytes that were valid so far: E2 82 before "A"
  // gives one. Bytes that could never belong together count singly: C0 starts nothing and 80 is
  // then stray, so two; A0 may not follow ED, so ED A0 80 gives three. Literals are split after
  // some escapes because a hex escape would swallow a following letter such as the "c" of "cd".
  const DecodeCase cases[] = {
      {"ascii", "plain text", L"plain text"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80!", L"\x00E9\x20AC\xD83D\xDE00!"},
      {"stray continuation byte", "ab\x80" "cd", L"ab\xFFFD" L"cd"},
      {"byte that starts nothing", "a\xFF" "b\xFE", L"a\xFFFD" L"b\xFFFD"},
      {"sequence broken by a new character", "\xE2\x82" "A", L"\xFFFD" L"A"},
      {"overlong form", "\xC0\x80x", L"\xFFFD\xFFFDx"},
      {"encoded surrogate", "\xED\xA0\x80z", L"\xFFFD\xFFFD\xFFFDz"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"cut off by the end of the text", "ok\xF0\x9F\x98", L"ok\xFFFD"},
      {"zero byte", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"empty", "", L""},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Decoded(c.bytes), c.units) << c.name;
    // With one byte per read, a sequence of several bytes has to be kept across refills, and a bad
    // one must give the same replacements as when it came whole.
    EXPECT_EQ(Decoded(c.bytes, 1), c.units) << c.name << ", one byte per read";
  }
}

// Sequences cut by the end of a read, and by the end of the 8192-byte
// buffer, come out once and intact.
TEST(Utf8TextReader, SequencesAcrossReadsAndBufferFills) {
  // The pieces are "a" with E2, then 82 AC, then "b", so the first read ends one byte into the
  // euro sign.
  EXPECT_EQ(Decoded("a\xE2\x82\xAC" "b", 2), L"a\x20AC" L"b");

  std::string bytes = "x";  // shifts every sequence so that one straddles 8192
  std::wstring expected = L"x";
  // Group i starts at byte 1 + 5i. Group 1638 therefore starts at 8191, the last byte of a full
  // buffer, and its other two euro bytes come with the next fill.
  for (int i = 0; i < 3000; ++i) {
    bytes += "\xE2\x82\xAC\xC3\xA9";
    expected += L"\x20AC\x00E9";
  }
  // The first piece of 1000 bytes ends between C3 and A9, so this size cuts the two-byte character
  // as well.
  for (uint32 piece : {0xFFFFFFFFu, 8191u, 1000u}) EXPECT_EQ(Decoded(bytes, piece), expected) << piece;
}

TEST(Utf8TextReader, EndCloseAndInputFailures) {
  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(new ScriptedInput("abc"));
  kelcore::InterfacePtr<qvIUnicharInputStream> reader = ReaderOver(source.Get());
  char16 buffer[8];
  uint32 read = 99;
  EXPECT_EQ(reader->Read(buffer, 2, &read), KEL_OK);
  EXPECT_EQ(read, 2u);
  // One unit for a request of eight is a short read, not the end; the end is a count of zero.
  EXPECT_EQ(reader->Read(buffer, 8, &read), KEL_OK);
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(reader->Read(buffer, 8, &read), KEL_OK);
  EXPECT_EQ(read, 0u);  // the end, reported again on every read
  EXPECT_EQ(reader->Read(buffer, 8, &read), KEL_OK);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(reader->Close(), KEL_OK);
  // A closed reader differs from one at its end: it gives an error, and still sets the count to
  // zero.
  EXPECT_EQ(reader->Read(buffer, 8, &read), KEL_E_STREAM_CLOSED);
  EXPECT_EQ(read, 0u);

  auto* failing = new ScriptedInput("abcdef");
  failing->m_failAt = 0;
  failing->m_failure = KEL_E_FILE_LOCKED;
  auto failingSource = kelcore::InterfacePtr<qvIInputStream>::Adopt(failing);
  kelcore::InterfacePtr<qvIUnicharInputStream> failed = ReaderOver(failingSource.Get());
  // The input's own error comes through unchanged, so a caller does not mistake a failed read for
  // the end of the text.
  EXPECT_EQ(failed->Read(buffer, 8, &read), KEL_E_FILE_LOCKED);
  EXPECT_EQ(read, 0u);
}

// `take` limits what a call really keeps, while a `claim` other than zero replaces the count it
// reports, so a writer can be made slow or dishonest.
struct UnitCollector {
  std::wstring units;
  std::vector<uint32> offsets;
  uint32 take = 0xFFFFFFFF;
  uint32 claim = 0;

  static qvresult __cdecl Writer(qvIUnicharInputStream*, void* closure, const char16* segment,
                                 uint32 offset, uint32 count, uint32* consumed) {
    auto* self = static_cast<UnitCollector*>(closure);
    self->offsets.push_back(offset);
    uint32 n = std::min(count, self->take);
    self->units.append(segment, n);
    *consumed = self->claim ? self->claim : n;
    return KEL_OK;
  }
};

TEST(Utf8TextReader, ReadSegmentsAndReadString) {
  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(new ScriptedInput("abcdefgh"));
  kelcore::InterfacePtr<qvIUnicharInputStream> reader = ReaderOver(source.Get());
  UnitCollector collector;
  collector.take = 2;
  uint32 read = 0;
  // The writer keeps two units per call, so it is called again with the rest: 2, 2 and then the
  // single unit left of the five, at offsets 0, 2 and 4.
  EXPECT_EQ(reader->ReadSegments(&UnitCollector::Writer, &collector, 5, &read), KEL_OK);
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(collector.units, L"abcde");
  EXPECT_EQ(collector.offsets, (std::vector<uint32>{0, 2, 4}));

  // A writer that claims more than it was offered takes only what it was offered.
  UnitCollector liar;
  liar.take = 1;
  liar.claim = 500;
  // The unit offered is "f". If the claim of 500 were believed, the "gh" read below would be
  // skipped.
  EXPECT_EQ(reader->ReadSegments(&UnitCollector::Writer, &liar, 1, &read), KEL_OK);
  EXPECT_EQ(read, 1u);

  // The old contents show that ReadString replaces the string rather than appending; at the end it
  // leaves the string empty and still returns KEL_OK.
  WText text(L"old");
  EXPECT_EQ(reader->ReadString(10, text.Get()), KEL_OK);
  EXPECT_EQ(text.Str(), L"gh");
  EXPECT_EQ(reader->ReadString(10, text.Get()), KEL_OK);
  EXPECT_EQ(text.Str(), L"");
}

}  // namespace
