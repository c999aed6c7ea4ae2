// The string input stream and the exports that make streams over memory.
#include <gtest/gtest.h>

#include "streams/stream_fakes.h"

using namespace streamtest;

namespace {

// The tests pass literals, which outlive the stream whether or not it copies them.
kelcore::InterfacePtr<qvIInputStream> OverText(const char* text) {
  kelcore::InterfacePtr<qvIInputStream> stream;
  EXPECT_EQ(KEL_NewCharInputStream(stream.Receive(), text), KEL_OK);
  return stream;
}

// The object must not be null; it is used without a check.
template <class I>
kelcore::InterfacePtr<I> As(qvIBase* object) {
  kelcore::InterfacePtr<I> out;
  EXPECT_EQ(object->QueryInterface(I::kIID, out.ReceiveVoid()), KEL_OK);
  return out;
}

// A single read, where ReadAll would loop, so a test can see one result and a short count. `count`
// must not exceed the 64 bytes of the buffer.
std::string ReadN(qvIInputStream* stream, uint32 count, qvresult* rv = nullptr) {
  char buffer[64] = {};
  uint32 read = 0;
  qvresult result = stream->Read(buffer, count, &read);
  if (rv) *rv = result;
  return std::string(buffer, read);
}

TEST(StringInputStream, ReadsAndSeeksOverItsBytes) {
  kelcore::InterfacePtr<qvIInputStream> stream = OverText("hello");
  kelcore::InterfacePtr<qvISeekableStream> seekable = As<qvISeekableStream>(stream.Get());
  EXPECT_EQ(ReadN(stream.Get(), 3), "hel");
  uint32 available = 0;
  EXPECT_EQ(stream->Available(&available), KEL_OK);
  EXPECT_EQ(available, 2u);

  // One before the end is offset 4, and the read for 10 gets the single byte that is left.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_END, -1), KEL_OK);
  EXPECT_EQ(ReadN(stream.Get(), 10), "o");

  int64 position = -1;
  // Seeking past the end succeeds and stops at the end, so Tell gives 5 instead of 10.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_SET, 10), KEL_OK);
  EXPECT_EQ(seekable->Tell(&position), KEL_OK);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(ReadN(stream.Get(), 10), "");

  // Before the start: every read fails until the next seek.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_SET, -1), KEL_OK);
  qvresult rv = KEL_OK;
  EXPECT_EQ(ReadN(stream.Get(), 2, &rv), "");
  EXPECT_EQ(rv, KEL_E_STREAM_BAD_SEEK);
  EXPECT_EQ(ReadN(stream.Get(), 2, &rv), "");
  EXPECT_EQ(rv, KEL_E_STREAM_BAD_SEEK);
  // After the bad seek the current position counts as 0, so one step on gives offset 1 and the
  // reads work again.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_CUR, 1), KEL_OK);
  EXPECT_EQ(ReadN(stream.Get(), 2, &rv), "el");
  EXPECT_EQ(rv, KEL_OK);
  // An unknown whence does not fail here; it shows up as a bad seek in the next read.
  EXPECT_EQ(seekable->Seek(7, 0), KEL_OK);
  EXPECT_EQ(ReadN(stream.Get(), 2, &rv), "");
  EXPECT_EQ(rv, KEL_E_STREAM_BAD_SEEK);
}

TEST(StringInputStream, SetDataCopiesUpToAZeroByteAndShareDataDoesNot) {
  kelcore::InterfacePtr<qvIInputStream> stream = OverText("");
  kelcore::InterfacePtr<qvIStringInputStream> strings = As<qvIStringInputStream>(stream.Get());
  char bytes[] = {'a', 'b', 0, 'c', 'd', 'e'};
  // Six bytes are passed, but the copy ends before the zero at index 2.
  ASSERT_EQ(strings->SetData(bytes, 6), KEL_OK);
  bytes[0] = 'X';  // the stream has its own copy
  EXPECT_EQ(ReadAll(stream.Get()), "ab");

  char shared[] = "shared";
  // Length -1 has the stream measure the text up to its zero.
  ASSERT_EQ(strings->ShareData(shared, -1), KEL_OK);
  shared[0] = 'S';
  EXPECT_EQ(ReadAll(stream.Get()), "Shared");

  // Four bytes hold "own" and the zero that length -1 depends on. The test does not free the
  // block, because AdoptData hands it over to the stream.
  char* adopted = static_cast<char*>(KEL_Alloc(4));
  memcpy(adopted, "own", 4);
  ASSERT_EQ(strings->AdoptData(adopted, -1), KEL_OK);
  EXPECT_EQ(ReadAll(stream.Get()), "own");
  EXPECT_EQ(strings->ShareData(nullptr, 1), KEL_E_POINTER);
}

TEST(StringInputStream, ExportsCopyOrShareAsTheySay) {
  // Without the length 3, std::string would stop at the zero byte.
  CText withZero(std::string("a\0b", 3));
  kelcore::InterfacePtr<qvIInputStream> copied;
  ASSERT_EQ(KEL_NewStringInputStream(copied.Receive(), withZero.Get()), KEL_OK);
  EXPECT_EQ(ReadAll(copied.Get()), std::string("a\0b", 3));

  // The literal is split because a hex escape takes in every hex digit that follows, and b and c
  // are hex digits.
  WText wide(L"\x0141" L"bc");
  kelcore::InterfacePtr<qvIInputStream> narrowed;
  ASSERT_EQ(KEL_NewWStringInputStream(narrowed.Receive(), wide.Get()), KEL_OK);
  EXPECT_EQ(ReadAll(narrowed.Get()), "\x41" "bc");  // the low byte of each unit

  char bytes[] = "bytes";
  kelcore::InterfacePtr<qvIInputStream> measured, counted;
  ASSERT_EQ(KEL_NewByteInputStream(measured.Receive(), bytes, -1), KEL_OK);
  ASSERT_EQ(KEL_NewByteInputStream(counted.Receive(), bytes, 3), KEL_OK);
  // Changed after both streams were made: seeing "B" in each proves that they read the caller's
  // bytes and that the caller must keep those alive.
  bytes[0] = 'B';
  EXPECT_EQ(ReadAll(measured.Get()), "Bytes");
  EXPECT_EQ(ReadAll(counted.Get()), "Byt");

  qvIInputStream* none = nullptr;
  EXPECT_EQ(KEL_NewCharInputStream(&none, nullptr), KEL_E_POINTER);
  EXPECT_EQ(none, nullptr);
}

// A writer that claims more than it was offered must not push the offset
// past the data.
TEST(StringInputStream, ReadSegmentsClampsTheWritersCount) {
  kelcore::InterfacePtr<qvIInputStream> stream = OverText("abcdef");
  SegmentCollector collector;
  // The collector keeps 2 bytes but claims 1000 of the 4 offered. The claim is cut to 4, so 6 - 4
  // = 2 bytes remain and reading resumes at "ef".
  collector.take = 2;
  collector.claim = 1000;
  uint32 read = 0;
  EXPECT_EQ(stream->ReadSegments(&SegmentCollector::Writer, &collector, 4, &read), KEL_OK);
  EXPECT_EQ(read, 4u);
  uint32 available = 99;
  EXPECT_EQ(stream->Available(&available), KEL_OK);
  EXPECT_EQ(available, 2u);
  EXPECT_EQ(ReadAll(stream.Get()), "ef");

  collector.claim = -1;
  collector.result = KEL_E_FAIL;  // a failing writer consumes nothing
  kelcore::InterfacePtr<qvIInputStream> other = OverText("xyz");
  // The writer's failure does not reach the caller; a count of 0 is the only sign of it.
  EXPECT_EQ(other->ReadSegments(&SegmentCollector::Writer, &collector, 3, &read), KEL_OK);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(ReadAll(other.Get()), "xyz");
}

}  // namespace
