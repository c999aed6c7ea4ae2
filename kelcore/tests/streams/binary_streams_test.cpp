// The binary streams: the wire format, reads over sources that give a few
// bytes at a time, and counts on the wire that cannot be trusted.
#include <gtest/gtest.h>

#include "streams/stream_framework.h"

using namespace streamtest;

namespace {

// Checks the binary object streams in both directions: values written must give exact bytes, and
// bytes read must give the values back. SetUp lays m_output over an in-memory sink, so a test
// writes through m_output and finds the wire bytes in m_sink->m_data. ReaderOver turns such bytes,
// or damaged ones made by hand, into an input stream. Its source can hand out small pieces or go
// without segment support, which sends the same data down different read paths.
class BinaryStreams : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    m_sink = new RecordingOutput();
    m_sinkRef = kelcore::InterfacePtr<qvIOutputStream>::Adopt(m_sink);
    m_output = Create<qvIObjectOutputStream>(KEL_BINARY_OUTPUT_STREAM_CONTRACTID);
    ASSERT_TRUE(m_output);
    ASSERT_EQ(m_output->SetOutputStream(m_sink), KEL_OK);
  }
  void TearDown() override {
    // Releases both here because the fixture's members are destroyed only after TearDown, which
    // would be too late for anything the base class checks or shuts down.
    m_output.Reset();
    m_sinkRef.Reset();
    FrameworkTest::TearDown();
  }
  // A binary input stream over `bytes`, handed out `piece` bytes per read.
  kelcore::InterfacePtr<qvIObjectInputStream> ReaderOver(const std::string& bytes, uint32 piece = 0xFFFFFFFF,
                                                         bool segments = true) {
    auto* source = new ScriptedInput(bytes, piece);
    source->m_segments = segments;
    // This reference ends when the function returns, so the input stream has to hold the source
    // itself from SetInputStream on.
    auto sourceRef = kelcore::InterfacePtr<qvIInputStream>::Adopt(source);
    kelcore::InterfacePtr<qvIObjectInputStream> input =
        Create<qvIObjectInputStream>(KEL_BINARY_INPUT_STREAM_CONTRACTID);
    EXPECT_EQ(input->SetInputStream(source), KEL_OK);
    return input;
  }

  // Raw view of the object m_sinkRef keeps alive, used for its recording fields; not to be used
  // after TearDown.
  RecordingOutput* m_sink = nullptr;
  kelcore::InterfacePtr<qvIOutputStream> m_sinkRef;
  kelcore::InterfacePtr<qvIObjectOutputStream> m_output;
};

TEST_F(BinaryStreams, WritesBigEndianNumbersAndCountedStrings) {
  EXPECT_EQ(m_output->Write32(0x01020304), KEL_OK);
  EXPECT_EQ(m_output->Write64(0x0102030405060708ull), KEL_OK);
  EXPECT_EQ(m_output->WriteWStringZ(L"Ab"), KEL_OK);
  EXPECT_EQ(m_output->WriteStringZ("hi"), KEL_OK);
  EXPECT_EQ(m_output->WriteUtf8Z(L"\x00E9"), KEL_OK);
  EXPECT_EQ(m_output->Write16(0xBEEF), KEL_OK);
  EXPECT_EQ(m_output->WriteBoolean(true), KEL_OK);
  EXPECT_EQ(m_output->WriteFloat(1.0f), KEL_OK);
  // Wide strings are counted in 16-bit units and UTF-8 strings in bytes: "Ab" has count 2 and four
  // bytes, the single character U+00E9 has count 2 for C3 A9. The length 39 (4+8+8+6+6+2+1+4) is
  // spelled out because the literal contains zero bytes.
  EXPECT_EQ(std::string(m_sink->m_data),
            std::string("\x01\x02\x03\x04"
                        "\x01\x02\x03\x04\x05\x06\x07\x08"
                        "\x00\x00\x00\x02\x00\x41\x00\x62"
                        "\x00\x00\x00\x02hi"
                        "\x00\x00\x00\x02\xC3\xA9"
                        "\xBE\xEF"
                        "\x01"
                        "\x3F\x80\x00\x00",
                        39));
  EXPECT_EQ(m_output->WriteObject(nullptr, true), KEL_E_NOTIMPL);
  EXPECT_EQ(m_output->SetOutputStream(nullptr), KEL_E_POINTER);
}

// A sink that takes a byte at a time still gets every byte; one that takes
// none makes the write fail instead of looping.
TEST_F(BinaryStreams, WritesGoOnUntilEveryByteIsTaken) {
  m_sink->m_piece = 1;
  std::wstring longText(100, L'\x0142');  // past the inline swap buffer
  EXPECT_EQ(m_output->WriteWStringZ(longText.c_str()), KEL_OK);
  // Four bytes of count, then 100 units of two bytes each.
  EXPECT_EQ(m_sink->m_data.size(), 4u + 200u);
  EXPECT_EQ(m_sink->m_data.substr(4, 2), "\x01\x42");
  m_sink->m_acceptNothing = true;
  EXPECT_EQ(m_output->Write32(7), KEL_E_FAIL);
}

TEST_F(BinaryStreams, ReadsBackWhatWasWrittenAFewBytesAtATime) {
  m_output->WriteBoolean(false);
  m_output->Write8(0xAB);
  m_output->Write16(0x1234);
  m_output->Write32(0xDEADBEEF);
  m_output->Write64(0x0102030405060708ull);
  m_output->WriteDouble(-2.5);
  m_output->WriteStringZ("narrow");
  // The literal is split because "d" and "e" are hex digits and would otherwise be taken into the
  // \x0416 escape.
  m_output->WriteWStringZ(L"w\x0416" L"de");
  m_output->WriteBytes("raw", 3);
  // With pieces of one byte, every wider number and each string has to be put together from
  // several reads.
  for (uint32 piece : {0xFFFFFFFFu, 1u}) {
    kelcore::InterfacePtr<qvIObjectInputStream> input = ReaderOver(m_sink->m_data, piece);
    bool flag = true;
    uint8 u8 = 0;
    uint16 u16 = 0;
    uint32 u32 = 0;
    uint64 u64 = 0;
    double d = 0;
    CText narrow;
    WText wide;
    char* raw = nullptr;
    EXPECT_EQ(input->ReadBoolean(&flag), KEL_OK);
    EXPECT_EQ(input->Read8(&u8), KEL_OK);
    EXPECT_EQ(input->Read16(&u16), KEL_OK);
    EXPECT_EQ(input->Read32(&u32), KEL_OK);
    EXPECT_EQ(input->Read64(&u64), KEL_OK);
    EXPECT_EQ(input->ReadDouble(&d), KEL_OK);
    EXPECT_EQ(input->ReadCString(narrow.Get()), KEL_OK);
    EXPECT_EQ(input->ReadString(wide.Get()), KEL_OK);
    EXPECT_EQ(input->ReadBytes(3, &raw), KEL_OK);
    EXPECT_FALSE(flag);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(d, -2.5);
    EXPECT_EQ(narrow.Str(), "narrow") << piece;
    EXPECT_EQ(wide.Str(), L"w\x0416" L"de") << piece;
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::string(raw, 3), "raw");
    // ReadBytes allocates the block and the caller owns it.
    KEL_Free(raw);
    EXPECT_EQ(input->Read8(&u8), KEL_E_FAIL);  // nothing left
  }
}

// A source without ReadSegments (a file stream) still yields strings.
TEST_F(BinaryStreams, StringsComeThroughReadWhereSegmentsAreMissing) {
  m_output->WriteStringZ("from a file");
  m_output->WriteWStringZ(L"too");
  // Pieces of 3 bytes also make the 11-byte string need more than one Read.
  kelcore::InterfacePtr<qvIObjectInputStream> input = ReaderOver(m_sink->m_data, 3, false);
  CText narrow;
  WText wide;
  EXPECT_EQ(input->ReadCString(narrow.Get()), KEL_OK);
  EXPECT_EQ(input->ReadString(wide.Get()), KEL_OK);
  EXPECT_EQ(narrow.Str(), "from a file");
  EXPECT_EQ(wide.Str(), L"too");
}

struct CountCase {
  const char* name;
  std::string bytes;
};

// Counts from the stream are checked: a count that overflows, is absurd or
// is more than the stream holds fails cleanly and leaves the string as it was.
TEST_F(BinaryStreams, UntrustedCountsLeaveTheStringUntouched) {
  // The second count is 0x80000001 units; doubled to bytes it is 0x100000002, which wraps to 2 in
  // 32 bits and would look satisfied by the four bytes present. The third asks for 9 bytes where 4
  // follow.
  const CountCase cases[] = {
      {"all ones", std::string("\xFF\xFF\xFF\xFF" "abcd", 8)},
      {"units whose bytes overflow 32 bits", std::string("\x80\x00\x00\x01" "abcd", 8)},
      {"more than the stream holds", std::string("\x00\x00\x00\x09" "abcd", 8)},
      {"cut inside the count", std::string("\x00\x00", 2)},
  };
  for (const CountCase& c : cases) {
    for (bool segments : {true, false}) {
      CText narrow("keep");
      // Each call gets a fresh reader, so the wide read also starts at the count.
      EXPECT_EQ(ReaderOver(c.bytes, 0xFFFFFFFF, segments)->ReadCString(narrow.Get()), KEL_E_FAIL) << c.name;
      EXPECT_EQ(narrow.Str(), "keep") << c.name;
      WText wide(L"keep");
      EXPECT_EQ(ReaderOver(c.bytes, 0xFFFFFFFF, segments)->ReadString(wide.Get()), KEL_E_FAIL) << c.name;
      EXPECT_EQ(wide.Str(), L"keep") << c.name;
    }
  }
}

TEST_F(BinaryStreams, BooleansOtherThanZeroOrOneReadAsTrue) {
  kelcore::InterfacePtr<qvIObjectInputStream> input = ReaderOver(std::string("\x02\x00\xFF", 3));
  // Each start value is the opposite of what is expected, so a read that stores nothing is
  // noticed.
  bool values[3] = {false, true, false};
  for (bool& value : values) EXPECT_EQ(input->ReadBoolean(&value), KEL_OK);
  unsigned char stored[3];
  // Looks at the stored bytes, since comparing the bools themselves could hide a value other than
  // 0 or 1.
  memcpy(stored, values, 3);
  EXPECT_EQ(stored[0], 1);  // a bool holding 2 would compare unequal to true
  EXPECT_EQ(stored[1], 0);
  EXPECT_EQ(stored[2], 1);
}

TEST_F(BinaryStreams, AShortReadOfBytesFreesTheBlock) {
  kelcore::InterfacePtr<qvIObjectInputStream> input = ReaderOver("ab");
  // A non-null start value shows that the failing call itself clears the pointer.
  char* block = reinterpret_cast<char*>(1);
  EXPECT_EQ(input->ReadBytes(3, &block), KEL_E_FAIL);
  EXPECT_EQ(block, nullptr);
  uint32 read = 0;
  char buffer[4];
  EXPECT_EQ(input->Read(buffer, 4, &read), KEL_OK);  // forwarded to the source
}

}  // namespace
