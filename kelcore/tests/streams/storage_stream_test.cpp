// The storage stream: segments, readers beside the writer, cuts, and
// readers that outlive the segments they were reading.
#include <gtest/gtest.h>

#include <map>

#include "streams/stream_framework.h"

using namespace streamtest;

namespace {

// An allocator that counts its live blocks and moves every block it resizes
// (the old one is overwritten before it is freed), so a stale pointer reads
// garbage instead of the old bytes.
class MovingAllocator final : public qvIMemory {
 public:
  // Refuses every interface, qvIBase included, so the allocator is usable just through the pointer
  // given to Init.
  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  // The counts are fixed because the test fixture holds the allocator as a plain member; a Release
  // must not delete it.
  KEL_METHOD_(uint32) AddRef() override { return 1; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  // Notes each block's size, since Realloc and Free are given an address alone and need the length
  // to copy and to overwrite.
  KEL_METHOD_(void*) Alloc(uint32 size) override {
    void* block = malloc(size);
    m_sizes[block] = size;
    return block;
  }
  // Allocates the new block before freeing the old one, so the address changes even when a block
  // shrinks, while Live() ends unchanged. The smaller size is copied: going from 4 to 2 bytes
  // keeps 2, and going from 2 to 4 also copies 2 and leaves the rest unset.
  KEL_METHOD_(void*) Realloc(void* block, uint32 size) override {
    void* moved = Alloc(size);
    memcpy(moved, block, std::min(size, m_sizes[block]));
    Free(block);
    return moved;
  }
  // The size has to be looked up before the entry is erased, because the overwriting depends on
  // it.
  KEL_METHOD_(void) Free(void* block) override {
    memset(block, '#', m_sizes[block]);
    m_sizes.erase(block);
    free(block);
  }
  KEL_METHOD HeapMinimize(bool) override { return KEL_OK; }
  KEL_METHOD IsLowMemory(bool* out) override {
    *out = false;
    return KEL_OK;
  }
  // Blocks allocated and not yet freed. The first test expects 3 for ten bytes in 4-byte segments,
  // so the stream must take nothing but segments from this allocator.
  size_t Live() const { return m_sizes.size(); }

 private:
  std::map<void*, uint32> m_sizes;
};

class StorageStream : public FrameworkTest {
 protected:
  // Every storage made here uses the moving allocator, so each resized segment changes its
  // address. By default the size limit is the largest uint32, which leaves the segment size as the
  // one thing a test has to choose.
  kelcore::InterfacePtr<qvIStorageStream> New(uint32 segmentSize, uint32 maxSize = 0xFFFFFFFF) {
    kelcore::InterfacePtr<qvIStorageStream> storage = Create<qvIStorageStream>(KEL_STORAGE_STREAM_CONTRACTID);
    EXPECT_EQ(storage->Init(segmentSize, maxSize, &m_allocator), KEL_OK);
    return storage;
  }
  // For writes that must succeed in full; a test that expects a short or failing write calls Write
  // itself.
  static void WriteText(qvIOutputStream* output, const std::string& text) {
    uint32 written = 0;
    EXPECT_EQ(output->Write(text.data(), static_cast<uint32>(text.size()), &written), KEL_OK);
    EXPECT_EQ(written, text.size());
  }
  // Opens a fresh reader and reads in chunks of 3, which do not line up with 4-byte segments, so
  // reads also cross from one segment into the next. If no reader comes back, the result is a text
  // that no test expects.
  static std::string ReadFrom(qvIStorageStream* storage, int32 position) {
    kelcore::InterfacePtr<qvIInputStream> input;
    EXPECT_EQ(storage->NewInputStream(position, input.Receive()), KEL_OK);
    return input ? ReadAll(input.Get(), 3) : "<none>";
  }
  // Has to outlive the storages that use it. They are held by locals of the test bodies, which are
  // released before the fixture is destroyed.
  MovingAllocator m_allocator;
};

TEST_F(StorageStream, WritesSegmentsAndCutsThem) {
  kelcore::InterfacePtr<qvIStorageStream> storage = New(4);
  kelcore::InterfacePtr<qvIOutputStream> output;
  ASSERT_EQ(storage->GetOutputStream(0, output.Receive()), KEL_OK);
  // The segments hold "abcd", "efgh" and "ij".
  WriteText(output.Get(), "abcdefghij");
  EXPECT_EQ(m_allocator.Live(), 3u);  // three segments
  EXPECT_EQ(output->Close(), KEL_OK);
  // Offset 5 is one byte into the second segment, so the reader must start in the middle of a
  // segment and go on into the third.
  EXPECT_EQ(ReadFrom(storage.Get(), 5), "fghij");

  // Length 4 falls exactly on a segment border: the first segment stays whole and the other two
  // are freed.
  EXPECT_EQ(storage->SetLength(4), KEL_OK);
  EXPECT_EQ(m_allocator.Live(), 1u);
  uint32 length = 0;
  EXPECT_EQ(storage->GetLength(&length), KEL_OK);
  EXPECT_EQ(length, 4u);
  // Opening at 2 keeps the bytes before that offset and writes over those after it, so "abcd"
  // becomes "abXY".
  ASSERT_EQ(storage->GetOutputStream(2, output.Receive()), KEL_OK);
  WriteText(output.Get(), "XY");
  EXPECT_EQ(output->Close(), KEL_OK);
  EXPECT_EQ(ReadFrom(storage.Get(), 0), "abXY");

  // The length is 4, and SetLength can shorten the storage but not extend it.
  EXPECT_EQ(storage->SetLength(5), KEL_E_INVALIDARG);
  kelcore::InterfacePtr<qvIInputStream> none;
  // A reader cannot start at the end either: with length 4 the last valid start is 3.
  EXPECT_EQ(storage->NewInputStream(4, none.Receive()), KEL_E_INVALIDARG);
}

TEST_F(StorageStream, InitRefusesBadSegmentSizesAndASecondInit) {
  // Zero, and two sizes with more than one bit set: 6 is 4 + 2 and 12 is 8 + 4.
  const uint32 refused[] = {0, 6, 12};
  for (uint32 size : refused) {
    kelcore::InterfacePtr<qvIStorageStream> storage = Create<qvIStorageStream>(KEL_STORAGE_STREAM_CONTRACTID);
    EXPECT_EQ(storage->Init(size, 1024, nullptr), KEL_E_INVALIDARG) << size;
    kelcore::InterfacePtr<qvIOutputStream> output;
    // A refused Init leaves the storage uninitialized, so it cannot be opened for writing.
    EXPECT_EQ(storage->GetOutputStream(0, output.Receive()), KEL_E_NOT_INITIALIZED) << size;
  }
  kelcore::InterfacePtr<qvIStorageStream> storage = New(8);
  EXPECT_EQ(storage->Init(16, 1024, nullptr), KEL_E_ALREADY_INITIALIZED);
}

TEST_F(StorageStream, ReadersWouldBlockWhileTheOutputIsOpen) {
  kelcore::InterfacePtr<qvIStorageStream> storage = New(4);
  kelcore::InterfacePtr<qvIOutputStream> output;
  ASSERT_EQ(storage->GetOutputStream(0, output.Receive()), KEL_OK);
  kelcore::InterfacePtr<qvIOutputStream> second;
  // One output at a time: the first must be closed before another can be opened.
  EXPECT_EQ(storage->GetOutputStream(0, second.Receive()), KEL_E_NOT_AVAILABLE);
  WriteText(output.Get(), "abc");
  kelcore::InterfacePtr<qvIInputStream> input;
  ASSERT_EQ(storage->NewInputStream(0, input.Receive()), KEL_OK);
  char buffer[8];
  uint32 read = 0;
  // A read asking for more than is there returns what has been written so far, here 3 of 8 bytes.
  EXPECT_EQ(input->Read(buffer, 8, &read), KEL_OK);
  EXPECT_EQ(read, 3u);
  // With the output open, more bytes may still come. Success with 0 bytes would tell the reader
  // that the stream has ended.
  EXPECT_EQ(input->Read(buffer, 8, &read), KEL_E_WOULD_BLOCK);
  WriteText(output.Get(), "de");
  EXPECT_EQ(input->Read(buffer, 8, &read), KEL_OK);
  EXPECT_EQ(std::string(buffer, read), "de");
  // Cutting is refused while an output is open.
  EXPECT_EQ(storage->SetLength(1), KEL_E_NOT_AVAILABLE);
  EXPECT_EQ(output->Close(), KEL_OK);
  // Once the output is closed, the same read at the same place reports the end: success with 0
  // bytes.
  EXPECT_EQ(input->Read(buffer, 8, &read), KEL_OK);
  EXPECT_EQ(read, 0u);
}

// The storage's output interface writes only while an output is open.
TEST_F(StorageStream, WriteWithoutAnOpenOutputFails) {
  kelcore::InterfacePtr<qvIStorageStream> storage = New(4);
  // Asks the storage itself for its output interface, bypassing GetOutputStream, which is the call
  // that opens an output.
  kelcore::InterfacePtr<qvIOutputStream> direct = As<qvIOutputStream>(storage.Get());
  // Starts at a nonzero value so that the check below proves the failed write set it to 0.
  uint32 written = 7;
  EXPECT_EQ(direct->Write("abc", 3, &written), KEL_E_STREAM_CLOSED);
  EXPECT_EQ(written, 0u);
  kelcore::InterfacePtr<qvIOutputStream> output;
  ASSERT_EQ(storage->GetOutputStream(0, output.Receive()), KEL_OK);
  WriteText(output.Get(), "abcdef");
  EXPECT_EQ(output->Close(), KEL_OK);
  EXPECT_EQ(direct->Write("x", 1, &written), KEL_E_STREAM_CLOSED);
  EXPECT_EQ(ReadFrom(storage.Get(), 0), "abcdef");
}

// Closing shrinks the last segment and reopening grows it again, each time
// moving it; a cut frees segments. Readers find their bytes anew each time.
TEST_F(StorageStream, ReadersSurviveSegmentsMovingAndGoing) {
  kelcore::InterfacePtr<qvIStorageStream> storage = New(4);
  kelcore::InterfacePtr<qvIOutputStream> output;
  ASSERT_EQ(storage->GetOutputStream(0, output.Receive()), KEL_OK);
  WriteText(output.Get(), "abcdef");
  kelcore::InterfacePtr<qvIInputStream> reader;
  ASSERT_EQ(storage->NewInputStream(0, reader.Receive()), KEL_OK);
  char buffer[16];
  uint32 read = 0;
  // Five bytes take all of "abcd" and one byte of "ef", which leaves the reader inside the segment
  // that is about to move.
  ASSERT_EQ(reader->Read(buffer, 5, &read), KEL_OK);
  EXPECT_EQ(std::string(buffer, read), "abcde");

  EXPECT_EQ(output->Close(), KEL_OK);  // the last segment moves to a 2-byte block
  // The old block is now filled with '#', so a reader that had kept its pointer would return that
  // instead of "f".
  EXPECT_EQ(reader->Read(buffer, 16, &read), KEL_OK);
  EXPECT_EQ(std::string(buffer, read), "f");

  // Position -1 opens at the current end, so "gh" lands after "abcdef".
  ASSERT_EQ(storage->GetOutputStream(-1, output.Receive()), KEL_OK);  // and back to 4 bytes
  WriteText(output.Get(), "gh");
  EXPECT_EQ(reader->Read(buffer, 16, &read), KEL_OK);
  EXPECT_EQ(std::string(buffer, read), "gh");
  EXPECT_EQ(output->Close(), KEL_OK);

  kelcore::InterfacePtr<qvIInputStream> late;
  // Offset 6 lies in the second segment, which holds bytes 4 to 7.
  ASSERT_EQ(storage->NewInputStream(6, late.Receive()), KEL_OK);
  EXPECT_EQ(storage->SetLength(3), KEL_OK);  // frees the segment the reader is in
  uint32 available = 99;
  // The reader stands at 6 in a storage of length 3. Subtracting those as unsigned numbers would
  // give a huge count, so the stream must treat a position past the end as having nothing left.
  EXPECT_EQ(late->Available(&available), KEL_OK);
  EXPECT_EQ(available, 0u);
  EXPECT_EQ(late->Read(buffer, 16, &read), KEL_OK);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(ReadFrom(storage.Get(), 0), "abc");
}

TEST_F(StorageStream, AWriteStopsAtTheMaximumSize) {
  // Room for two segments of 4 bytes.
  kelcore::InterfacePtr<qvIStorageStream> storage = New(4, 8);
  kelcore::InterfacePtr<qvIOutputStream> output;
  ASSERT_EQ(storage->GetOutputStream(0, output.Receive()), KEL_OK);
  uint32 written = 0;
  // The failing write keeps the 8 bytes that fit and reports them, so a caller must look at the
  // count even on failure.
  EXPECT_EQ(output->Write("0123456789", 10, &written), KEL_E_OUTOFMEMORY);
  EXPECT_EQ(written, 8u);
  EXPECT_EQ(output->Close(), KEL_OK);
  EXPECT_EQ(ReadFrom(storage.Get(), 0), "01234567");
}

TEST_F(StorageStream, ReaderSeeksAndSegments) {
  kelcore::InterfacePtr<qvIStorageStream> storage = New(4);
  kelcore::InterfacePtr<qvIOutputStream> output;
  ASSERT_EQ(storage->GetOutputStream(0, output.Receive()), KEL_OK);
  WriteText(output.Get(), "0123456789");
  output->Close();
  kelcore::InterfacePtr<qvIInputStream> reader;
  ASSERT_EQ(storage->NewInputStream(0, reader.Receive()), KEL_OK);
  kelcore::InterfacePtr<qvISeekableStream> seekable = As<qvISeekableStream>(reader.Get());
  // Three before the end of ten bytes is offset 7.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_END, -3), KEL_OK);
  int64 position = 0;
  EXPECT_EQ(seekable->Tell(&position), KEL_OK);
  EXPECT_EQ(position, 7);
  // 7 + 5 is 12, past the ten bytes, so the seek is refused.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_CUR, 5), KEL_E_INVALIDARG);
  EXPECT_EQ(seekable->Seek(9, 0), KEL_E_UNEXPECTED);
  // Starting at 1 leaves three bytes in the first segment, so six bytes arrive as "123" and "456",
  // at offsets 0 and 3 counted from the start of this call.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_SET, 1), KEL_OK);

  SegmentCollector collector;
  collector.claim = 100;  // every piece claims more than its bytes
  uint32 read = 0;
  EXPECT_EQ(reader->ReadSegments(&SegmentCollector::Writer, &collector, 6, &read), KEL_OK);
  EXPECT_EQ(read, 6u);
  EXPECT_EQ(collector.bytes, "123456");
  EXPECT_EQ(collector.offsets, (std::vector<uint32>{0, 3}));
  // Reading goes on at 1 + 6 = 7, which shows that the inflated claims did not move the reader too
  // far.
  EXPECT_EQ(ReadAll(reader.Get()), "789");
}

}  // namespace
