// The file input, output and safe output streams over real files.
#include <gtest/gtest.h>
#include <windows.h>

#include "files/file_test_support.h"
#include "import_patch.h"
#include "streams/stream_framework.h"

using namespace streamtest;
using filetest::PathExists;
using filetest::ReadBytes;
using filetest::TempFolder;
using filetest::WriteBytes;

namespace {

// Runs the file input, output and safe output streams on real files in a temporary folder. File,
// Input and Output open a stream on a name inside m_temp, and the tests then compare what the
// stream answers with what is on disk, read separately through ReadBytes and PathExists. The
// behaviour flags given to Input decide whether the end of the file closes the stream, whether a
// seek reopens it and when the file is deleted. A safe output stream writes to a neighbouring file
// and touches its target only in Finish.
class FileStreams : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its folder.
    ASSERT_TRUE(m_temp.Made());
  }
  kelcore::InterfacePtr<qvILocalFile> File(const std::wstring& name) { return filetest::NewFile(m_temp / name); }
  kelcore::InterfacePtr<qvIInputStream> Input(const std::wstring& name, int32 behaviour = 0, qvresult* rv = nullptr) {
    kelcore::InterfacePtr<qvIInputStream> stream;
    qvresult result = KEL_NewFileInputStream(stream.Receive(), File(name).Get(), -1, -1, behaviour);
    if (rv) *rv = result;
    return stream;
  }
  // An openFlags of -1 leaves the choice to the stream, which then cuts an existing file to
  // nothing.
  kelcore::InterfacePtr<qvIOutputStream> Output(const std::wstring& name, bool safe, int32 openFlags = -1) {
    kelcore::InterfacePtr<qvIOutputStream> stream;
    qvresult rv = safe ? KEL_NewSafeFileOutputStream(stream.Receive(), File(name).Get(), openFlags, -1, 0)
                       : KEL_NewFileOutputStream(stream.Receive(), File(name).Get(), openFlags, -1, 0);
    EXPECT_EQ(rv, KEL_OK);
    return stream;
  }
  // Expects the whole text to be taken by one Write.
  static void WriteText(qvIOutputStream* stream, const std::string& text) {
    uint32 written = 0;
    EXPECT_EQ(stream->Write(text.data(), static_cast<uint32>(text.size()), &written), KEL_OK);
    EXPECT_EQ(written, text.size());
  }
  TempFolder m_temp;
};

// Collects lines until ReadLine says there are no more. The line that comes with more == false is
// still a real line, so it is stored before the loop ends. The limit of 100 stops a stream that
// never reports the end; lastMore then stays true and tells the caller.
std::vector<std::string> Lines(qvIInputStream* stream, bool* lastMore = nullptr) {
  kelcore::InterfacePtr<qvILineInputStream> lines = As<qvILineInputStream>(stream);
  std::vector<std::string> all;
  bool more = true;
  for (int i = 0; more && i < 100; ++i) {
    // The old text must be overwritten even when the line read is empty.
    CText line("stale");
    EXPECT_EQ(lines->ReadLine(line.Get(), &more), KEL_OK);
    all.push_back(line.Str());
  }
  if (lastMore) *lastMore = more;
  return all;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(FileStreams, ReadLineSplitsAtEveryKindOfLineEnd) {
  // With 1023 characters in front, the carriage return is byte 1024 and the line feed byte 1025,
  // so a 1024-byte read-ahead ends between the two halves of the pair.
  const std::string longLine(1023, 'x');
  // Two different line end characters in a row count as one end, two equal ones as two, hence the
  // empty line in "a\r\rb". An empty file is one empty line, but a line end at the very end adds
  // no empty line after it.
  const LineCase cases[] = {
      {"pairs of either order", "a\r\nb\n\rc", {"a", "b", "c"}},
      {"two carriage returns", "a\r\rb", {"a", "", "b"}},
      {"empty file", "", {""}},
      {"line end at the end", "one\ntwo\n", {"one", "two"}},
      {"pair across the read-ahead", longLine + "\r\nnext", {longLine, "next"}},
      {"single end across the read-ahead", longLine + "\rnext", {longLine, "next"}},
      {"line longer than the read-ahead", std::string(3000, 'y') + "\nz", {std::string(3000, 'y'), "z"}},
  };
  for (const LineCase& c : cases) {
    ASSERT_TRUE(WriteBytes(m_temp / L"lines.txt", c.bytes));
    kelcore::InterfacePtr<qvIInputStream> stream = Input(L"lines.txt");
    ASSERT_TRUE(stream) << c.name;
    bool more = true;
    EXPECT_EQ(Lines(stream.Get(), &more), c.lines) << c.name;
    EXPECT_FALSE(more) << c.name;
  }
}

// The bytes ReadLine read ahead come first in a later Read; Tell and
// relative seeks count them as not yet read.
TEST_F(FileStreams, ReadAfterReadLineGetsTheReadAheadBytes) {
  ASSERT_TRUE(WriteBytes(m_temp / L"mixed.txt", "first\nsecond line\nthird"));
  kelcore::InterfacePtr<qvIInputStream> stream = Input(L"mixed.txt");
  kelcore::InterfacePtr<qvILineInputStream> lines = As<qvILineInputStream>(stream.Get());
  kelcore::InterfacePtr<qvISeekableStream> seekable = As<qvISeekableStream>(stream.Get());
  CText line;
  bool more = false;
  ASSERT_EQ(lines->ReadLine(line.Get(), &more), KEL_OK);
  EXPECT_EQ(line.Str(), "first");
  int64 position = -1;
  EXPECT_EQ(seekable->Tell(&position), KEL_OK);
  // The file's own position is further on because of the read-ahead; the caller is told 6, just
  // past "first\n".
  EXPECT_EQ(position, 6);
  uint32 available = 0;
  EXPECT_EQ(stream->Available(&available), KEL_OK);
  // The file has 23 bytes, of which 6 have been handed out.
  EXPECT_EQ(available, 17u);

  char buffer[16];
  uint32 read = 0;
  ASSERT_EQ(stream->Read(buffer, 6, &read), KEL_OK);
  EXPECT_EQ(std::string(buffer, read), "second");
  // The caller is at 12 after "second", so one step skips the space and lands at 13.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_CUR, 1), KEL_OK);
  EXPECT_EQ(seekable->Tell(&position), KEL_OK);
  EXPECT_EQ(position, 13);
  EXPECT_EQ(ReadAll(stream.Get()), "line\nthird");
}

TEST_F(FileStreams, CloseOnEndAndReopenOnRewind) {
  ASSERT_TRUE(WriteBytes(m_temp / L"end.bin", "abc"));
  kelcore::InterfacePtr<qvIInputStream> stream = Input(L"end.bin", KEL_FILE_STREAM_CLOSE_ON_EOF);
  char buffer[8];
  uint32 read = 9;
  // If a read of zero bytes were taken for the end, the stream would close here before giving any
  // data.
  EXPECT_EQ(stream->Read(buffer, 0, &read), KEL_OK);  // asks for nothing: not the end
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(ReadAll(stream.Get()), "abc");
  // ReadAll ran into the end, which closed the file. Without the reopen flag the seek below cannot
  // bring it back.
  EXPECT_EQ(stream->Read(buffer, 8, &read), KEL_E_STREAM_CLOSED);
  EXPECT_EQ(As<qvISeekableStream>(stream.Get())->Seek(KEL_SEEK_SET, 0), KEL_E_STREAM_CLOSED);

  kelcore::InterfacePtr<qvIInputStream> rewinding =
      Input(L"end.bin", KEL_FILE_STREAM_CLOSE_ON_EOF | KEL_FILE_STREAM_REOPEN_ON_REWIND);
  EXPECT_EQ(ReadAll(rewinding.Get()), "abc");
  EXPECT_EQ(rewinding->Read(buffer, 8, &read), KEL_E_STREAM_CLOSED);
  // Only a seek reopens the file; the read just before still failed. The position asked for holds
  // in the reopened file, so "bc" follows.
  EXPECT_EQ(As<qvISeekableStream>(rewinding.Get())->Seek(KEL_SEEK_SET, 1), KEL_OK);
  EXPECT_EQ(ReadAll(rewinding.Get()), "bc");
}

TEST_F(FileStreams, DeleteOnClose) {
  ASSERT_TRUE(WriteBytes(m_temp / L"scratch.tmp", "scratch"));
  kelcore::InterfacePtr<qvIInputStream> stream = Input(L"scratch.tmp", KEL_FILE_STREAM_DELETE_ON_CLOSE);
  EXPECT_EQ(ReadAll(stream.Get()), "scratch");
  EXPECT_EQ(stream->Close(), KEL_OK);
  EXPECT_FALSE(PathExists(m_temp / L"scratch.tmp"));
}

// A stream that may reopen its file keeps it through a close at the end;
// only Close removes it.
TEST_F(FileStreams, DeleteOnCloseWaitsForCloseWhenTheStreamMayReopen) {
  ASSERT_TRUE(WriteBytes(m_temp / L"again.tmp", "again"));
  kelcore::InterfacePtr<qvIInputStream> stream = Input(
      L"again.tmp", KEL_FILE_STREAM_DELETE_ON_CLOSE | KEL_FILE_STREAM_CLOSE_ON_EOF | KEL_FILE_STREAM_REOPEN_ON_REWIND);
  EXPECT_EQ(ReadAll(stream.Get()), "again");
  // The end closed the file, but deleting it now would leave nothing for the seek below to reopen.
  EXPECT_TRUE(PathExists(m_temp / L"again.tmp"));
  ASSERT_EQ(As<qvISeekableStream>(stream.Get())->Seek(KEL_SEEK_SET, 0), KEL_OK);
  EXPECT_EQ(ReadAll(stream.Get()), "again");
  // The second pass has already closed the file at its end, so Close must do the deletion even
  // with no file open.
  EXPECT_EQ(stream->Close(), KEL_OK);
  EXPECT_FALSE(PathExists(m_temp / L"again.tmp"));

  ASSERT_TRUE(WriteBytes(m_temp / L"dropped.tmp", "x"));
  Input(L"dropped.tmp", KEL_FILE_STREAM_DELETE_ON_CLOSE | KEL_FILE_STREAM_REOPEN_ON_REWIND).Reset();
  EXPECT_FALSE(PathExists(m_temp / L"dropped.tmp"));  // released without Close
}

// Really closes the handle, so none is leaked, and then reports failure. The error is set after
// the real call, which could otherwise overwrite it.
BOOL WINAPI FailingCloseHandle(HANDLE handle) {
  CloseHandle(handle);
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// A failed close still closes the stream: the descriptor is not used again.
TEST_F(FileStreams, AFailedCloseStillClosesTheStream) {
  ASSERT_TRUE(WriteBytes(m_temp / L"close.bin", "data"));
  kelcore::InterfacePtr<qvIInputStream> stream = Input(L"close.bin");
  ASSERT_TRUE(stream);
  {
    // Redirects the CloseHandle import of nspr4.dll; the block keeps the patch object alive just
    // for this one Close.
    ImportPatch patch(L"nspr4.dll", "kernel32.dll", "CloseHandle", reinterpret_cast<void*>(&FailingCloseHandle));
    ASSERT_TRUE(patch.Installed());
    EXPECT_EQ(stream->Close(), KEL_E_STREAM_CLOSE_FAILED);
  }
  char buffer[4];
  uint32 read = 0;
  EXPECT_EQ(stream->Read(buffer, 4, &read), KEL_E_STREAM_CLOSED);
  int64 position = 0;
  EXPECT_EQ(As<qvISeekableStream>(stream.Get())->Tell(&position), KEL_E_STREAM_CLOSED);
  // The failure was reported once; closing again has nothing left to do and succeeds.
  EXPECT_EQ(stream->Close(), KEL_OK);
}

TEST_F(FileStreams, InitFailuresAndASecondInit) {
  qvresult rv = KEL_OK;
  EXPECT_FALSE(Input(L"missing.bin", 0, &rv));
  EXPECT_EQ(rv, KEL_E_FILE_NOT_FOUND);

  ASSERT_TRUE(WriteBytes(m_temp / L"once.bin", "1"));
  kelcore::InterfacePtr<qvIInputStream> stream = Input(L"once.bin");
  kelcore::InterfacePtr<qvIFileInputStream> input = As<qvIFileInputStream>(stream.Get());
  // The factory has already called Init, so a second call is refused, for input and output alike.
  EXPECT_EQ(input->Init(File(L"once.bin").Get(), -1, -1, 0), KEL_E_ALREADY_INITIALIZED);
  kelcore::InterfacePtr<qvIOutputStream> output = Output(L"out.bin", false);
  EXPECT_EQ(As<qvIFileOutputStream>(output.Get())->Init(File(L"out.bin").Get(), -1, -1, 0),
            KEL_E_ALREADY_INITIALIZED);
}

TEST_F(FileStreams, OutputWritesSeeksAndCutsTheFile) {
  ASSERT_TRUE(WriteBytes(m_temp / L"out.txt", "old content that is longer"));
  kelcore::InterfacePtr<qvIOutputStream> output = Output(L"out.txt", false);  // truncates by default
  WriteText(output.Get(), "hello world");
  EXPECT_EQ(output->Flush(), KEL_OK);
  kelcore::InterfacePtr<qvISeekableStream> seekable = As<qvISeekableStream>(output.Get());
  EXPECT_EQ(seekable->Seek(KEL_SEEK_SET, 5), KEL_OK);
  // Cuts the file at the current position: 11 bytes become the 5 of "hello", and the position
  // stays at 5.
  EXPECT_EQ(seekable->SetEOF(), KEL_OK);
  int64 position = 0;
  EXPECT_EQ(seekable->Tell(&position), KEL_OK);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(output->Close(), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"out.txt"), "hello");
  uint32 written = 0;
  EXPECT_EQ(output->Write("x", 1, &written), KEL_E_STREAM_CLOSED);
  EXPECT_EQ(output->Flush(), KEL_E_STREAM_CLOSED);
  EXPECT_EQ(seekable->Seek(KEL_SEEK_SET, 0), KEL_E_STREAM_CLOSED);
  kelcore::InterfacePtr<qvISafeOutputStream> notSafe;
  // A plain output stream does not offer the safe interface, so a caller can ask for it to learn
  // which kind it has.
  EXPECT_EQ(output->QueryInterface(qvISafeOutputStream::kIID, notSafe.ReceiveVoid()), KEL_E_NOINTERFACE);
}

TEST_F(FileStreams, SafeOutputReplacesTheTargetOnlyAtFinish) {
  ASSERT_TRUE(WriteBytes(m_temp / L"a.txt", "old"));
  kelcore::InterfacePtr<qvIOutputStream> output = Output(L"a.txt", true);
  WriteText(output.Get(), "new content");
  EXPECT_EQ(ReadBytes(m_temp / L"a.txt"), "old");
  // The data collects in a new file beside the target, named with "-1" before the extension, until
  // Finish moves it into place.
  EXPECT_TRUE(PathExists(m_temp / L"a-1.txt"));
  EXPECT_EQ(As<qvISafeOutputStream>(output.Get())->Finish(), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"a.txt"), "new content");
  EXPECT_FALSE(PathExists(m_temp / L"a-1.txt"));
  EXPECT_EQ(output->Close(), KEL_OK);  // nothing left to abandon
  EXPECT_EQ(ReadBytes(m_temp / L"a.txt"), "new content");

  kelcore::InterfacePtr<qvIOutputStream> abandoned = Output(L"a.txt", true);
  WriteText(abandoned.Get(), "never");
  // Close without Finish means giving up: the neighbouring file is deleted and the target keeps
  // its content.
  EXPECT_EQ(abandoned->Close(), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"a.txt"), "new content");
  EXPECT_FALSE(PathExists(m_temp / L"a-1.txt"));
}

TEST_F(FileStreams, SafeOutputOfANewFile) {
  kelcore::InterfacePtr<qvIOutputStream> output = Output(L"fresh.txt", true);
  WriteText(output.Get(), "fresh");
  EXPECT_EQ(As<qvISafeOutputStream>(output.Get())->Finish(), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / L"fresh.txt"), "fresh");

  kelcore::InterfacePtr<qvIOutputStream> dropped = Output(L"dropped.txt", true);
  WriteText(dropped.Get(), "partial");
  dropped.Reset();  // released without Finish: abandoned
  EXPECT_FALSE(PathExists(m_temp / L"dropped.txt"));
}

// A name outside the ANSI code page is moved onto as it is.
TEST_F(FileStreams, SafeOutputReplacesATargetWithAWideName) {
  // Code page 1252, for one, has none of these three characters, so a move through narrow paths
  // would miss the file.
  const std::wstring name = L"\x65E5\x672C\x0416.txt";
  ASSERT_TRUE(WriteBytes(m_temp / name, "old"));
  kelcore::InterfacePtr<qvIOutputStream> output = Output(name, true);
  WriteText(output.Get(), "replaced");
  EXPECT_EQ(As<qvISafeOutputStream>(output.Get())->Finish(), KEL_OK);
  EXPECT_EQ(ReadBytes(m_temp / name), "replaced");
  EXPECT_FALSE(PathExists(m_temp / L"\x65E5\x672C\x0416-1.txt"));
}

// A write that fails keeps the target and is what Finish reports.
TEST_F(FileStreams, SafeOutputNeverCommitsAfterAFailedWrite) {
  ASSERT_TRUE(WriteBytes(m_temp / L"keep.txt", "precious"));
  // Opening read-only is what makes the write below fail.
  kelcore::InterfacePtr<qvIOutputStream> output = Output(L"keep.txt", true, KEL_FILE_RDONLY);
  uint32 written = 0;
  const qvresult failure = output->Write("oops", 4, &written);
  EXPECT_TRUE(KEL_FAILED(failure));
  // Finish repeats the first error instead of moving the file, so a caller that ignored the result
  // of Write still learns of it.
  EXPECT_EQ(As<qvISafeOutputStream>(output.Get())->Finish(), failure);
  EXPECT_EQ(ReadBytes(m_temp / L"keep.txt"), "precious");
  EXPECT_FALSE(PathExists(m_temp / L"keep-1.txt"));
}

}  // namespace
