// Text written through a buffered safe file output stream and read back
// through a buffered file input stream and the UTF-8 text reader.
#include <gtest/gtest.h>

#include "files/file_test_support.h"
#include "streams/stream_framework.h"
#include "streams/utf8_text_reader.h"

using namespace streamtest;

namespace {

// Text goes down through a buffered stream into a safe file stream, and comes back up through a
// file stream, a buffer and the UTF-8 decoder, to be compared with what went in. The safe stream
// leaves the old file alone until Finish is called on the buffered stream above it. The other
// tests check that a buffer over a plain file stream offers no Finish, and that a chain released
// without Finish changes nothing on disk. The fixture starts the framework before it checks its
// temporary folder, and the files the tests make live in that folder.
class StreamRoundTrip : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    ASSERT_TRUE(m_temp.Made());
  }
  filetest::TempFolder m_temp;
};

std::string Utf8(const std::wstring& text) { return filetest::Narrow(text); }

TEST_F(StreamRoundTrip, SafeBufferedWriteReadsBackThroughTheTextReader) {
  std::wstring text;
  for (int i = 0; i < 2000; ++i)
    text += L"line " + std::to_wstring(i) + L": caf\x00E9 \x20AC \x65E5\x672C \xD83D\xDE00\r\n";
  const std::string bytes = Utf8(text);
  ASSERT_GT(bytes.size(), 3u * 8192u);  // several fills of the reader
  const std::wstring path = m_temp / L"round trip.txt";
  ASSERT_TRUE(filetest::WriteBytes(path, "the old file"));

  kelcore::InterfacePtr<qvILocalFile> file = filetest::NewFile(path);
  kelcore::InterfacePtr<qvIOutputStream> safe, buffered;
  ASSERT_EQ(KEL_NewSafeFileOutputStream(safe.Receive(), file.Get(), -1, -1, 0), KEL_OK);
  ASSERT_EQ(KEL_NewBufferedOutputStream(buffered.Receive(), safe.Get(), 1000), KEL_OK);
  // The interface is asked of the buffer, not of the safe stream below: finishing the lower stream
  // directly could miss bytes the buffer still holds.
  kelcore::InterfacePtr<qvISafeOutputStream> commit = As<qvISafeOutputStream>(buffered.Get());
  ASSERT_TRUE(commit);
  for (size_t at = 0; at < bytes.size();) {  // writes of uneven sizes
    // Sizes run from 1 to 777 and start 1, 2, 4, 8, so the writes drift against the 1000-byte
    // buffer instead of lining up with it.
    const uint32 n = static_cast<uint32>(std::min<size_t>(bytes.size() - at, 1 + at % 777));
    uint32 written = 0;
    ASSERT_EQ(buffered->Write(bytes.data() + at, n, &written), KEL_OK);
    ASSERT_EQ(written, n);
    at += n;
  }
  EXPECT_EQ(filetest::ReadBytes(path), "the old file");
  // Finish has to flush the buffer's tail before the file is replaced, or the comparison below
  // would come up short.
  ASSERT_EQ(commit->Finish(), KEL_OK);
  EXPECT_EQ(filetest::ReadBytes(path), bytes);

  kelcore::InterfacePtr<qvIInputStream> input, bufferedInput;
  ASSERT_EQ(KEL_NewFileInputStream(input.Receive(), file.Get(), -1, -1, 0), KEL_OK);
  ASSERT_EQ(KEL_NewBufferedInputStream(bufferedInput.Receive(), input.Get(), 3000), KEL_OK);
  kelcore::InterfacePtr<qvIUnicharInputStream> reader;
  ASSERT_EQ(kelcore::NewUtf8TextReader(bufferedInput.Get(), reader.Receive()), KEL_OK);
  std::wstring back;
  char16 units[1000];
  for (;;) {
    uint32 read = 0;
    // Between 1 and 999 units are asked for, within the 1000 of the array, and the changing size
    // lets a read end at many places in a line, even inside a surrogate pair.
    ASSERT_EQ(reader->Read(units, 1 + static_cast<uint32>(back.size() % 999), &read), KEL_OK);
    // KEL_OK with nothing read is the end of the text.
    if (read == 0) break;
    back.append(units, read);
  }
  EXPECT_EQ(back.size(), text.size());
  EXPECT_TRUE(back == text);
  EXPECT_EQ(Utf8(back), bytes);
}

// Only a buffered stream over a safe stream is itself one.
TEST_F(StreamRoundTrip, BufferedOutputIsSafeOnlyOverASafeStream) {
  kelcore::InterfacePtr<qvILocalFile> file = filetest::NewFile(m_temp / L"plain.txt");
  kelcore::InterfacePtr<qvIOutputStream> plain, buffered;
  ASSERT_EQ(KEL_NewFileOutputStream(plain.Receive(), file.Get(), -1, -1, 0), KEL_OK);
  ASSERT_EQ(KEL_NewBufferedOutputStream(buffered.Receive(), plain.Get(), 16), KEL_OK);
  kelcore::InterfacePtr<qvISafeOutputStream> safe;
  // Whether the interface is offered depends on the wrapped stream, so callers can tell from the
  // query if Finish will mean anything.
  EXPECT_EQ(buffered->QueryInterface(qvISafeOutputStream::kIID, safe.ReceiveVoid()), KEL_E_NOINTERFACE);
}

// A buffered safe stream dropped without Finish leaves the old file.
TEST_F(StreamRoundTrip, AbandonedBufferedSafeWriteKeepsTheOldFile) {
  const std::wstring path = m_temp / L"keep.txt";
  ASSERT_TRUE(filetest::WriteBytes(path, "kept"));
  kelcore::InterfacePtr<qvILocalFile> file = filetest::NewFile(path);
  kelcore::InterfacePtr<qvIOutputStream> safe, buffered;
  ASSERT_EQ(KEL_NewSafeFileOutputStream(safe.Receive(), file.Get(), -1, -1, 0), KEL_OK);
  ASSERT_EQ(KEL_NewBufferedOutputStream(buffered.Receive(), safe.Get(), 4), KEL_OK);
  uint32 written = 0;
  // Eleven bytes cannot all wait in a buffer of 4, so the old file's survival rests on the safe
  // stream and not on the buffer alone.
  ASSERT_EQ(buffered->Write("replacement", 11, &written), KEL_OK);
  // The local reference goes first, which leaves the buffered stream as the last holder; its Reset
  // then takes down the whole chain.
  safe.Reset();
  buffered.Reset();
  EXPECT_EQ(filetest::ReadBytes(path), "kept");
  // No numbered sibling of the target may stay behind either.
  EXPECT_FALSE(filetest::PathExists(m_temp / L"keep-1.txt"));
}

}  // namespace
