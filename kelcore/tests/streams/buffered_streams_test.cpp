// The buffered input and output streams over recording streams.
#include <gtest/gtest.h>

#include "streams/stream_framework.h"

using namespace streamtest;

namespace {

// Puts the buffered wrappers over in-memory fakes and compares what a caller sees with the reads,
// seeks, writes and closes the fake recorded. BufferedInput and BufferedOutput build a wrapper and
// hand back the factory's result through rv, leaving the pointer null on failure. Buffers are
// mostly 3 or 4 bytes, so short strings already force refills and drains. Much of the checking
// concerns two positions that differ: the caller's, and that of the wrapped stream, which runs
// ahead on reads and lags on writes.
class BufferedStreams : public FrameworkTest {
 protected:
  kelcore::InterfacePtr<qvIInputStream> BufferedInput(qvIInputStream* stream, uint32 size, qvresult* rv = nullptr) {
    kelcore::InterfacePtr<qvIInputStream> buffered;
    qvresult result = KEL_NewBufferedInputStream(buffered.Receive(), stream, size);
    if (rv) *rv = result;
    return buffered;
  }
  kelcore::InterfacePtr<qvIOutputStream> BufferedOutput(qvIOutputStream* stream, uint32 size, qvresult* rv = nullptr) {
    kelcore::InterfacePtr<qvIOutputStream> buffered;
    qvresult result = KEL_NewBufferedOutputStream(buffered.Receive(), stream, size);
    if (rv) *rv = result;
    return buffered;
  }
};

// Makes a single Read, so it may return fewer bytes than asked. The count must not exceed the
// 64-byte buffer, and a failed read gives an empty string as long as the stream leaves the count
// at zero.
std::string ReadN(qvIInputStream* stream, uint32 count, qvresult* rv = nullptr) {
  char buffer[64];
  uint32 read = 0;
  qvresult result = stream->Read(buffer, count, &read);
  if (rv) *rv = result;
  return std::string(buffer, read);
}

TEST_F(BufferedStreams, ReadsABufferFullAndSeeksInsideIt) {
  auto* source = new ScriptedInput("abcdefgh");
  auto sourceRef = kelcore::InterfacePtr<qvIInputStream>::Adopt(source);
  kelcore::InterfacePtr<qvIInputStream> buffered = BufferedInput(source, 4);
  EXPECT_EQ(ReadN(buffered.Get(), 3), "abc");
  EXPECT_EQ(source->m_reads, 1);
  kelcore::InterfacePtr<qvISeekableStream> seekable = As<qvISeekableStream>(buffered.Get());
  // The first read loaded "abcd", so position 1 is still in memory and only the cursor moves.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_SET, 1), KEL_OK);
  EXPECT_EQ(source->m_seeks, 0);
  int64 position = -1;
  EXPECT_EQ(seekable->Tell(&position), KEL_OK);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(ReadN(buffered.Get(), 2), "bc");
  EXPECT_EQ(source->m_reads, 1);
  uint32 available = 0;
  EXPECT_EQ(buffered->Available(&available), KEL_OK);
  // The caller is at 3: "d" is left in the buffer and "efgh" in the source.
  EXPECT_EQ(available, 5u);
  EXPECT_EQ(ReadAll(buffered.Get(), 3), "defgh");
}

// A relative seek past the buffered bytes lands where it was asked to, not
// where the wrapped stream's own position would put it.
TEST_F(BufferedStreams, RelativeSeeksOutsideTheBuffer) {
  auto* source = new ScriptedInput("0123456789");
  auto sourceRef = kelcore::InterfacePtr<qvIInputStream>::Adopt(source);
  kelcore::InterfacePtr<qvIInputStream> buffered = BufferedInput(source, 4);
  EXPECT_EQ(ReadN(buffered.Get(), 2), "01");
  kelcore::InterfacePtr<qvISeekableStream> seekable = As<qvISeekableStream>(buffered.Get());
  // The caller is at 2 but the source is at 4 after filling the buffer. The target is 2 + 5 = 7;
  // passing the relative seek straight on would land at 9.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_CUR, 5), KEL_OK);
  EXPECT_EQ(ReadAll(buffered.Get()), "789");
  // Counted from the end of the ten bytes, so the new position is 8.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_END, -2), KEL_OK);
  int64 position = 0;
  EXPECT_EQ(seekable->Tell(&position), KEL_OK);
  EXPECT_EQ(position, 8);
  EXPECT_EQ(ReadAll(buffered.Get()), "89");
  EXPECT_EQ(seekable->Seek(5, 0), KEL_E_UNEXPECTED);
}

TEST_F(BufferedStreams, DisablingBufferingDropsTheUnreadBytes) {
  auto* source = new ScriptedInput("abcdefgh");
  auto sourceRef = kelcore::InterfacePtr<qvIInputStream>::Adopt(source);
  kelcore::InterfacePtr<qvIInputStream> buffered = BufferedInput(source, 4);
  kelcore::InterfacePtr<qvIStreamBufferAccess> access = As<qvIStreamBufferAccess>(buffered.Get());
  EXPECT_EQ(ReadN(buffered.Get(), 1), "a");
  EXPECT_EQ(access->DisableBuffering(), KEL_OK);
  // The buffer held "abcd" and "bcd" was dropped, so the read goes on at the source's position 4.
  // It goes directly to the source, which makes it the second read there.
  EXPECT_EQ(ReadN(buffered.Get(), 2), "ef");
  EXPECT_EQ(source->m_reads, 2);
  int64 position = 0;
  EXPECT_EQ(As<qvISeekableStream>(buffered.Get())->Tell(&position), KEL_OK);
  EXPECT_EQ(position, 6);
  EXPECT_EQ(access->GetBuffer(1, 0), nullptr);  // no loans while unbuffered
  EXPECT_EQ(access->EnableBuffering(), KEL_OK);
  EXPECT_EQ(ReadAll(buffered.Get()), "gh");
}

TEST_F(BufferedStreams, WritesReachTheWrappedStreamABufferFullAtATime) {
  auto* sink = new RecordingOutput();
  auto sinkRef = kelcore::InterfacePtr<qvIOutputStream>::Adopt(sink);
  kelcore::InterfacePtr<qvIOutputStream> buffered = BufferedOutput(sink, 4);
  uint32 written = 0;
  EXPECT_EQ(buffered->Write("0123456789", 10, &written), KEL_OK);
  EXPECT_EQ(written, 10u);
  // The ten bytes go out as two full buffers; "89" stays behind until Flush.
  EXPECT_EQ(sink->m_writeSizes, (std::vector<uint32>{4, 4}));
  EXPECT_EQ(buffered->Flush(), KEL_OK);
  EXPECT_EQ(sink->m_data, "0123456789");
  EXPECT_EQ(sink->m_flushes, 0);  // the wrapped stream itself is not flushed
  EXPECT_EQ(buffered->Close(), KEL_OK);
  EXPECT_EQ(sink->m_closes, 1);
}

// The wrapped stream taking fewer bytes keeps the rest and says so.
TEST_F(BufferedStreams, AShortWriteKeepsTheUnwrittenBytes) {
  auto* sink = new RecordingOutput();
  sink->m_piece = 3;
  auto sinkRef = kelcore::InterfacePtr<qvIOutputStream>::Adopt(sink);
  kelcore::InterfacePtr<qvIOutputStream> buffered = BufferedOutput(sink, 8);
  uint32 written = 0;
  // Five bytes fit in the buffer of 8, so the write succeeds before the sink's limit matters.
  EXPECT_EQ(buffered->Write("abcde", 5, &written), KEL_OK);
  // The sink takes "abc" and the flush reports the shortfall. "de" stays buffered, and the next
  // flush sends just that, so no byte is lost or sent twice.
  EXPECT_EQ(buffered->Flush(), KEL_E_FAIL);
  EXPECT_EQ(sink->m_data, "abc");
  EXPECT_EQ(buffered->Flush(), KEL_OK);
  EXPECT_EQ(sink->m_data, "abcde");
}

TEST_F(BufferedStreams, SizeZeroIsRefused) {
  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(new ScriptedInput("x"));
  qvresult rv = KEL_OK;
  EXPECT_FALSE(BufferedInput(source.Get(), 0, &rv));
  EXPECT_EQ(rv, KEL_E_INVALIDARG);
  auto sink = kelcore::InterfacePtr<qvIOutputStream>::Adopt(new RecordingOutput());
  EXPECT_FALSE(BufferedOutput(sink.Get(), 0, &rv));
  EXPECT_EQ(rv, KEL_E_INVALIDARG);
}

// After Close there is no buffer to fill or drain: calls fail at once.
TEST_F(BufferedStreams, ClosedStreamsRefuseReadsAndWrites) {
  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(new ScriptedInput("abc"));
  kelcore::InterfacePtr<qvIInputStream> input = BufferedInput(source.Get(), 4);
  EXPECT_EQ(input->Close(), KEL_OK);
  qvresult rv = KEL_OK;
  EXPECT_EQ(ReadN(input.Get(), 2, &rv), "");
  // A closed input has its own error for reads, while IsNonBlocking answers as if the stream had
  // never been set up.
  EXPECT_EQ(rv, KEL_E_STREAM_CLOSED);
  bool nonBlocking = false;
  EXPECT_EQ(input->IsNonBlocking(&nonBlocking), KEL_E_NOT_INITIALIZED);

  auto sink = kelcore::InterfacePtr<qvIOutputStream>::Adopt(new RecordingOutput());
  kelcore::InterfacePtr<qvIOutputStream> output = BufferedOutput(sink.Get(), 4);
  EXPECT_EQ(output->Close(), KEL_OK);
  // Starts at a nonzero value to show that the refused write resets the count.
  uint32 written = 9;
  EXPECT_EQ(output->Write("abcdef", 6, &written), KEL_E_STREAM_CLOSED);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(output->WriteFrom(source.Get(), 3, &written), KEL_E_STREAM_CLOSED);
  EXPECT_EQ(As<qvISeekableStream>(output.Get())->Seek(KEL_SEEK_SET, 0), KEL_E_STREAM_CLOSED);
}

TEST_F(BufferedStreams, BufferLoans) {
  auto* sink = new RecordingOutput();
  auto sinkRef = kelcore::InterfacePtr<qvIOutputStream>::Adopt(sink);
  kelcore::InterfacePtr<qvIOutputStream> output = BufferedOutput(sink, 64);
  kelcore::InterfacePtr<qvIStreamBufferAccess> access = As<qvIStreamBufferAccess>(output.Get());
  access->PutBuffer(nullptr, 3);  // nothing lent: ignored
  uint32 written = 0;
  ASSERT_EQ(output->Write("a", 1, &written), KEL_OK);
  // The second argument is an alignment mask: 7 asks for an address divisible by 8. After "a" the
  // cursor may not be there, so the stream pads up to the next such address before lending.
  char* loan = access->GetBuffer(8, 7);
  ASSERT_NE(loan, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(loan) & 7, 0u);
  EXPECT_EQ(access->GetBuffer(1, 0), nullptr);  // one loan at a time
  memcpy(loan, "LOANED!!", 8);
  // Handing the loan back counts its 8 bytes as written and allows the next loan.
  access->PutBuffer(loan, 8);
  EXPECT_EQ(output->Flush(), KEL_OK);
  ASSERT_GE(sink->m_data.size(), 9u);
  EXPECT_EQ(sink->m_data.front(), 'a');
  EXPECT_EQ(sink->m_data.substr(sink->m_data.size() - 8), "LOANED!!");
  // What lies between "a" and the loan is padding, and it must be zeros. Its length depends on
  // where the buffer sits in memory: with a start divisible by 8 it is 7 bytes, 16 in all.
  EXPECT_EQ(sink->m_data.substr(1, sink->m_data.size() - 9), std::string(sink->m_data.size() - 9, '\0'));

  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(new ScriptedInput("abcdef"));
  kelcore::InterfacePtr<qvIInputStream> input = BufferedInput(source.Get(), 16);
  kelcore::InterfacePtr<qvIStreamBufferAccess> inputAccess = As<qvIStreamBufferAccess>(input.Get());
  inputAccess->PutBuffer(nullptr, 4);  // ignored as well
  char* borrowed = inputAccess->GetBuffer(2, 0);
  ASSERT_NE(borrowed, nullptr);
  EXPECT_EQ(std::string(borrowed, 2), "ab");
  EXPECT_EQ(inputAccess->GetBuffer(2, 0), nullptr);
  // Moves the cursor past "ab"; the refused request for 7 bytes then leaves "cdef" to be read.
  inputAccess->PutBuffer(borrowed, 2);
  EXPECT_EQ(inputAccess->GetBuffer(7, 0), nullptr);  // fewer bytes than asked
  EXPECT_EQ(ReadAll(input.Get()), "cdef");
}

// Padding that does not fit is refused instead of written past the buffer.
TEST_F(BufferedStreams, LoanPaddingStaysInsideTheBuffer) {
  auto* sink = new RecordingOutput();
  auto sinkRef = kelcore::InterfacePtr<qvIOutputStream>::Adopt(sink);
  kelcore::InterfacePtr<qvIOutputStream> output = BufferedOutput(sink, 4);
  kelcore::InterfacePtr<qvIStreamBufferAccess> access = As<qvIStreamBufferAccess>(output.Get());
  uint32 written = 0;
  ASSERT_EQ(output->Write("z", 1, &written), KEL_OK);  // the cursor is now at an odd address
  // Three bytes are left in the buffer, while padding to a 4096-byte boundary can take up to 4095.
  EXPECT_EQ(access->GetBuffer(1, 0xFFF), nullptr);
  EXPECT_EQ(output->Flush(), KEL_OK);
  // The refused loan has left no padding behind.
  EXPECT_EQ(sink->m_data, "z");
}

// A segment source that copies honestly but reports `claim` bytes whatever it copied. Once its
// bytes are used up it reports 0, which ends the transfer.
struct Claiming {
  std::string bytes;
  uint32 claim;
  static qvresult __cdecl Reader(qvIOutputStream*, void* closure, char* segment, uint32, uint32 count,
                                 uint32* supplied) {
    auto* self = static_cast<Claiming*>(closure);
    const uint32 n = std::min<uint32>(count, static_cast<uint32>(self->bytes.size()));
    memcpy(segment, self->bytes.data(), n);
    self->bytes.erase(0, n);
    *supplied = n ? self->claim : 0;
    return KEL_OK;
  }
};

// Counts from segment functions never move a cursor past what was offered.
TEST_F(BufferedStreams, SegmentCountsAreClampedToWhatWasOffered) {
  auto* sink = new RecordingOutput();
  auto sinkRef = kelcore::InterfacePtr<qvIOutputStream>::Adopt(sink);
  kelcore::InterfacePtr<qvIOutputStream> output = BufferedOutput(sink, 4);
  Claiming reader{"abcdef", 1000};
  uint32 written = 0;
  // The first segment offers 4 bytes and the second 2, so the two claims of 1000 are cut to 4 and
  // 2, which makes 6.
  EXPECT_EQ(output->WriteSegments(&Claiming::Reader, &reader, 6, &written), KEL_OK);
  EXPECT_EQ(written, 6u);
  EXPECT_EQ(output->Flush(), KEL_OK);
  EXPECT_EQ(sink->m_data, "abcdef");

  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(new ScriptedInput("0123456789"));
  kelcore::InterfacePtr<qvIInputStream> input = BufferedInput(source.Get(), 4);
  SegmentCollector collector;
  collector.take = 1;
  collector.claim = 500;
  uint32 read = 0;
  EXPECT_EQ(input->ReadSegments(&SegmentCollector::Writer, &collector, 6, &read), KEL_OK);
  EXPECT_EQ(read, 6u);
  // Offsets are the bytes consumed so far. The first claim of 500 counts as the 4 bytes offered,
  // so the second call starts at 4 and is cut to the 2 still wanted.
  EXPECT_EQ(collector.offsets, (std::vector<uint32>{0, 4}));
  EXPECT_EQ(ReadAll(input.Get()), "6789");
}

TEST_F(BufferedStreams, WriteFromCopiesAnInputStream) {
  auto* sink = new RecordingOutput();
  auto sinkRef = kelcore::InterfacePtr<qvIOutputStream>::Adopt(sink);
  kelcore::InterfacePtr<qvIOutputStream> output = BufferedOutput(sink, 3);
  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(new ScriptedInput("copied bytes", 5));
  uint32 written = 0;
  // The source ends after 12 bytes; reaching its end before the 100 asked for is a success with
  // the smaller count.
  EXPECT_EQ(output->WriteFrom(source.Get(), 100, &written), KEL_OK);
  EXPECT_EQ(written, 12u);
  // There is no Flush before this, so Close has to drain whatever the buffer still holds.
  EXPECT_EQ(output->Close(), KEL_OK);
  EXPECT_EQ(sink->m_data, "copied bytes");
}

}  // namespace
