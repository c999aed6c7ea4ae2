// Fuzz runs of the framework's readers of outside bytes: the UTF-8 text
// reader, the persistent properties' Load and the binary input stream.
// Each reads every input twice, once whole and once in short pieces, and
// must read the same both times. tools/fuzz.sh runs them longer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "fuzz_run.h"
#include "streams/stream_framework.h"
#include "streams/utf8_text_reader.h"

using namespace streamtest;

namespace {

// The first byte of an input sets how its source hands it out: in pieces
// of 1 to 16 bytes, with or without segment reads; the rest is the text.
struct Source {
  // The most bytes the source hands out per read.
  uint32 piece;
  bool segments;
  std::string bytes;
};

// The low four bits give the piece size less one, and bit 16 turns segment reads on; the higher
// bits are ignored. 0x13 means pieces of 4 with segments, 0x05 pieces of 6 without. An empty input
// still gives a valid source with no bytes.
Source SourceOf(const std::string& input) {
  if (input.empty()) return {1, true, std::string()};
  const uint8 head = static_cast<uint8>(input[0]);
  return {1u + (head & 15u), (head & 16) != 0, input.substr(1)};
}

kelcore::InterfacePtr<qvIInputStream> Over(const std::string& bytes, uint32 piece, bool segments) {
  ScriptedInput* source = new ScriptedInput(bytes, piece);
  // Set while the pointer still has its concrete type; callers see just a qvIInputStream.
  source->m_segments = segments;
  return kelcore::InterfacePtr<qvIInputStream>::Adopt(source);
}

// Every unit of the reader, or "<failed>" after a failed read.
std::wstring ReadAllUnits(const std::string& bytes, uint32 piece, bool segments) {
  kelcore::InterfacePtr<qvIInputStream> input = Over(bytes, piece, segments);
  kelcore::InterfacePtr<qvIUnicharInputStream> reader;
  if (KEL_FAILED(kelcore::NewUtf8TextReader(input.Get(), reader.Receive())) || !reader) return L"<no reader>";
  std::wstring all;
  char16 buffer[7];
  for (;;) {
    uint32 read = 0;
    // The request size runs from 1 to 7 with the number of units read so far: 1 at the start, 7
    // after six units, then 1 again. Characters that need two units therefore meet buffers with
    // room for just one. A failure keeps the units before it, so where a reader fails is compared
    // too.
    if (KEL_FAILED(reader->Read(buffer, 1 + static_cast<uint32>(all.size() % 7), &read))) return all + L"<failed>";
    if (read == 0) return all;
    // Tested before the append, which would otherwise copy from beyond the 7-unit buffer.
    if (read > 7) return L"<read more than asked>";
    all.append(buffer, read);
  }
}

class StreamsFuzz : public FrameworkTest {};

TEST_F(StreamsFuzz, Utf8TextReader) {
  fuzz::Options options;
  options.name = "utf8_reader";
  // The source byte is a string of its own because a hex escape takes in all hex digits after it:
  // "\x05caf" would swallow the c, a and f. The third seed holds an encoded surrogate, an overlong
  // form, a value above U+10FFFF and a cut sequence; the last one ends in the middle of a
  // character after 9000 letters.
  options.corpus = {std::string("\x20") + "plain ascii\r\n",
                    std::string("\x05") + "caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xF0\x9F\x98\x80",
                    std::string("\x13") + "\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80\xE0\x80\xFF",
                    std::string("\x00", 1) + std::string(9000, 'a') + "\xE2\x82"};
  // Lead bytes without their tails, the byte order mark, an encoded low surrogate, the highest
  // code point U+10FFFF, and bytes that can't start a character.
  options.dictionary = {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xEF\xBB\xBF", "\xED\xBF\xBF", "\xF4\x8F\xBF\xBF",
                        "\x80", "\xBF", "\xFE", "\xFF"};
  options.maxSize = 20000;
  options.inputs = 10000;
  // A known answer first, since the fuzz run mostly compares the reader with itself. Pieces of two
  // bytes split the é between its bytes, and the stray 0xFF must become U+FFFD.
  ASSERT_EQ(ReadAllUnits("caf\xC3\xA9\xFF", 2, false), L"caf\u00E9\uFFFD");
  const fuzz::Result result = fuzz::Run(options, [](const std::string& input) -> std::string {
    const Source source = SourceOf(input);
    // A piece size this large puts no limit on a read, so this is the reference reading.
    const std::wstring whole = ReadAllUnits(source.bytes, 0xFFFFFFFF, true);
    if (whole == L"<no reader>") return "no reader";
    if (whole != ReadAllUnits(source.bytes, source.piece, source.segments)) return "pieces read differently";
    // UTF-8 needs at least one byte per UTF-16 unit: one to three bytes give one unit, four bytes
    // give two.
    if (whole.size() > source.bytes.size()) return "more units than bytes";
    for (size_t i = 0; i < whole.size(); ++i) {
      const char16 unit = whole[i];
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (i + 1 == whole.size() || whole[i + 1] < 0xDC00 || whole[i + 1] > 0xDFFF) return "a lone high surrogate";
        // Steps over the low half of a valid pair, such as D83D DE00, so the branch below sees
        // just low surrogates that have no high one before them.
        ++i;
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return "a lone low surrogate";
      }
    }
    // An empty text means the input passed; any other text names the failure.
    return std::string();
  });
  EXPECT_TRUE(result.failures.empty()) << result.Summary();
}

// Every pair of a loaded object, or the load's failure.
std::map<std::string, std::wstring> Loaded(const std::string& bytes, uint32 piece, bool segments, qvresult* rv) {
  std::map<std::string, std::wstring> pairs;
  kelcore::InterfacePtr<qvIComponentManager> manager;
  kelcore::InterfacePtr<qvIPersistentProperties> properties;
  KEL_GetComponents(manager.Receive());
  if (!manager || KEL_FAILED(manager->CreateInstanceByContractID(KEL_PERSISTENT_PROPERTIES_CONTRACTID, nullptr,
                                                                 qvIPersistentProperties::kIID,
                                                                 properties.ReceiveVoid()))) {
    *rv = KEL_E_UNEXPECTED;
    // The caller tells this case from a failed Load by the code KEL_E_UNEXPECTED.
    return pairs;
  }
  kelcore::InterfacePtr<qvIInputStream> input = Over(bytes, piece, segments);
  *rv = properties->Load(input.Get());
  // Enumerates even when Load failed, so the pairs stored before the failure are compared as well.
  kelcore::InterfacePtr<qvIEnumerator> enumerator;
  if (KEL_FAILED(properties->Enumerate(enumerator.Receive()))) return pairs;
  bool more = false;
  while (KEL_SUCCEEDED(enumerator->HasMoreElements(&more)) && more) {
    kelcore::InterfacePtr<qvIBase> element;
    if (KEL_FAILED(enumerator->GetNext(element.Receive()))) break;
    kelcore::InterfacePtr<qvIPropertyElement> pair;
    if (KEL_FAILED(element->QueryInterface(qvIPropertyElement::kIID, pair.ReceiveVoid()))) break;
    qvStringContainer key;
    qvWStringContainer value;
    // Both containers are set up empty before the getters fill them, and freed at the end of each
    // turn, once their text has been copied.
    KEL_StringAlloc(&key, nullptr, 0, 0);
    KEL_WStringAlloc(&value, nullptr, 0, 0);
    pair->GetKey(&key);
    pair->GetValue(&value);
    // The map sorts by key, so the order of enumeration doesn't affect the comparison. Copying by
    // length keeps embedded zeros.
    pairs[std::string(KEL_StringGetBuffer(&key), KEL_StringGetLength(&key))] =
        std::wstring(value.m_data, value.m_length);
    KEL_WStringFree(&value);
    KEL_StringFree(&key);
  }
  return pairs;
}

TEST_F(StreamsFuzz, PersistentPropertiesLoad) {
  fuzz::Options options;
  options.name = "properties_load";
  options.corpus = {std::string("\x03") + "# comment\nname=value\r\nother : two words  \n",
                    std::string("\x11") + "a=\\u00e9\\u20AC\\n\\t\\\\ end\\\n   continued\nb=\xC3\xA4\xE2\x82\xAC\n",
                    std::string("\x07") + "! bang\n  spaced name  =  x  \nempty=\nk=\\uZZ\nlast=\\"};
  options.dictionary = {"=", ":", "\\", "\\u", "\\U", "\\n", "\\\r\n", "#", "!", "\r", "\n", " ", "\t", "\xC3\xA4",
                        "\xFF"};
  options.inputs = 6000;
  options.maxSize = 4096;
  // The first seed as it must load.
  qvresult seedResult = KEL_E_UNEXPECTED;
  // The comment line gives no pair, so two remain, and the blanks around "two words" must be gone.
  const auto seed = Loaded(SourceOf(options.corpus[0]).bytes, 0xFFFFFFFF, true, &seedResult);
  ASSERT_EQ(seedResult, KEL_OK);
  ASSERT_EQ(seed.size(), 2u);
  EXPECT_EQ(seed.at("other"), L"two words");
  const fuzz::Result result = fuzz::Run(options, [](const std::string& input) -> std::string {
    const Source source = SourceOf(input);
    qvresult wholeResult = KEL_OK, pieceResult = KEL_OK;
    const auto whole = Loaded(source.bytes, 0xFFFFFFFF, true, &wholeResult);
    const auto pieces = Loaded(source.bytes, source.piece, source.segments, &pieceResult);
    // Has to come before the comparisons: two runs that both lack the object would give equal
    // codes and equal empty maps, and pass.
    if (wholeResult == KEL_E_UNEXPECTED) return "no properties object";
    if (wholeResult != pieceResult) return "pieces gave another result";
    if (whole != pieces) return "pieces loaded other pairs";
    return std::string();
  });
  EXPECT_TRUE(result.failures.empty()) << result.Summary();
}

// Reads as the script of an input says: after the source byte, a count of
// reads (at most 24) and one byte per read (low nibble the kind, high
// nibble the size of a byte read); the rest is the stream. Gives a text of
// every result and value.
std::string ReadScript(const std::string& input, uint32 piece, bool segments, qvIComponentManager* manager) {
  const Source source = SourceOf(input);
  // The remainder by 25 gives a count from 0 to 24, whatever the byte.
  const size_t count = source.bytes.empty() ? 0 : static_cast<uint8>(source.bytes[0]) % 25;
  const std::string script = source.bytes.substr(source.bytes.empty() ? 0 : 1, count);
  // substr throws when its start lies beyond the end, so the start is capped; a script cut short
  // just leaves an empty stream.
  const std::string data = source.bytes.substr(std::min(source.bytes.size(), 1 + count));
  kelcore::InterfacePtr<qvIObjectInputStream> stream;
  if (KEL_FAILED(manager->CreateInstanceByContractID(KEL_BINARY_INPUT_STREAM_CONTRACTID, nullptr,
                                                     qvIObjectInputStream::kIID, stream.ReceiveVoid()))) {
    // Errors of the harness begin with "<". The texts of results begin with a number, so the
    // caller can tell them apart by the first character.
    return "<no stream>";
  }
  kelcore::InterfacePtr<qvIInputStream> underlying = Over(data, piece, segments);
  stream->SetInputStream(underlying.Get());
  std::string text;
  // Goes on after a failed read, so the state a failure leaves the stream in is compared too.
  for (char op : script) {
    // For example, 0x19 is kind 9 with size 1, a ReadBytes of 3 bytes; the largest, 0xF9, asks for
    // 45.
    const uint8 kind = static_cast<uint8>(op) & 15, size = static_cast<uint8>(op) >> 4;
    qvresult rv = KEL_OK;
    uint64 number = 0;
    std::string bytes;
    switch (kind) {
      case 0: { bool v = false; rv = stream->ReadBoolean(&v); number = v; break; }
      case 1: { uint8 v = 0; rv = stream->Read8(&v); number = v; break; }
      case 2: { uint16 v = 0; rv = stream->Read16(&v); number = v; break; }
      case 3: { uint32 v = 0; rv = stream->Read32(&v); number = v; break; }
      case 4: { rv = stream->Read64(&number); break; }
      // The bit pattern is recorded, not the value, so NaNs and the sign of zero compare exactly.
      case 5: { float v = 0; rv = stream->ReadFloat(&v); std::memcpy(&number, &v, 4); break; }
      case 6: { double v = 0; rv = stream->ReadDouble(&v); std::memcpy(&number, &v, 8); break; }
      case 7: {
        qvStringContainer v;
        KEL_StringAlloc(&v, nullptr, 0, 0);
        rv = stream->ReadCString(&v);
        bytes.assign(KEL_StringGetBuffer(&v), KEL_StringGetLength(&v));
        KEL_StringFree(&v);
        break;
      }
      case 8: {
        qvWStringContainer v;
        KEL_WStringAlloc(&v, nullptr, 0, 0);
        rv = stream->ReadString(&v);
        // Stored as raw bytes, so the length check below compares bytes with bytes.
        bytes.assign(reinterpret_cast<const char*>(v.m_data), v.m_length * sizeof(char16));
        KEL_WStringFree(&v);
        break;
      }
      case 9: {
        // ReadBytes allocates the block and the caller frees it. The pointer starts null so that a
        // read which sets nothing leaves nothing to copy or free.
        char* block = nullptr;
        rv = stream->ReadBytes(size * 3u, &block);
        if (block) {
          bytes.assign(block, size * 3u);
          KEL_Free(block);
        }
        break;
      }
      // Kinds 10 to 15 ask for the available count, which must therefore not depend on the piece
      // size either.
      default: {
        uint32 available = 0;
        rv = stream->Available(&available);
        number = available;
        break;
      }
    }
    // A length prefix is just input: one of 0xFFFFFFFF must not yield more bytes than the stream
    // has.
    if (bytes.size() > data.size()) return "<more bytes than the stream holds>";
    text += std::to_string(rv) + ":" + std::to_string(number) + ":" + bytes + ";";
  }
  return text;
}

TEST_F(StreamsFuzz, BinaryInputStream) {
  kelcore::InterfacePtr<qvIComponentManager> manager;
  ASSERT_EQ(KEL_GetComponents(manager.Receive()), KEL_OK);
  fuzz::Options options;
  options.name = "binary_input_stream";
  // Scripts over streams as the binary output stream writes them.
  options.corpus = {std::string("\x02\x06\x07\x08\x03\x04\x19\x01", 8) + std::string("\0\0\0\x03" "abc", 7) +
                        std::string("\0\0\0\x02\0h\0i", 8) + std::string("\x12\x34\x56\x78", 4) +
                        std::string("\0\0\0\0\0\0\0\x09", 8) + "xyz" + "\x01",
                    std::string("\x15\x05\x00\x02\x05\x06\x0A", 7) + std::string("\x01\xFF\xFF\x3F\x80\0\0", 7) +
                        std::string("\x40\x09\x21\xFB\x54\x44\x2D\x18", 8),
                    std::string("\x0F\x03\x07\x08\x07", 5) + std::string("\xFF\xFF\xFF\xFF", 4) +
                        std::string("\x7F\xFF\xFF\xFF", 4) + std::string("\x10\0\0\0", 4)};
  // Big-endian lengths from zero to huge, and script bytes for the two string reads and the
  // longest block read.
  options.dictionary = {std::string("\xFF\xFF\xFF\xFF", 4), std::string("\x10\0\0\0", 4),
                        std::string("\0\0\0\0", 4), std::string("\x08\0\0\0", 4), std::string("\x07", 1),
                        std::string("\x08", 1), std::string("\xF9", 1)};
  options.maxSize = 1024;
  options.inputs = 10000;
  const fuzz::Result result = fuzz::Run(options, [&](const std::string& input) -> std::string {
    const Source source = SourceOf(input);
    // ReadScript gets the full input and strips the source byte itself; given source.bytes, it
    // would take the read count for the source byte.
    const std::string whole = ReadScript(input, 0xFFFFFFFF, true, manager.Get());
    if (whole.find('<') == 0) return whole;
    if (whole != ReadScript(input, source.piece, source.segments, manager.Get())) return "pieces read differently";
    return std::string();
  });
  EXPECT_TRUE(result.failures.empty()) << result.Summary();
}

}  // namespace
