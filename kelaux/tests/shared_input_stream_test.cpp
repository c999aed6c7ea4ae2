// The shared input stream: seeks and reads over a caller's bytes, segment
// reads (a writer that claims too much, one that fails), the owner's
// reference, and aggregation into an outer object.
#include <string>

#include "kelaux/shared_input_stream.h"
#include "module_support.h"

namespace {

// Checks a seekable stream that reads a caller's bytes in place and keeps a counted reference to
// their owner. The fixture creates the stream, takes its seek and setup interfaces and binds ten
// bytes before each test. Reads, seeks and segment reads then share one position, and the setup
// call rebinds the stream. Counting stubs stand in for the owner and for an outer object, so
// reference changes can be read as numbers. Each digit here equals its own offset; lengths are
// passed as 10, which leaves out the terminating zero.
const char kTen[] = "0123456789";

// Counts the references it is given.
class Counted final : public qvIBase {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIBase>(this)});
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  // Never deletes, so instances can be fixture members or locals and their count can still be read
  // after the stream has let go.
  KEL_METHOD_(uint32) Release() override { return --m_refs; }
  // The 1 stands for the test's own hold; an owner kept by the stream therefore shows 2.
  uint32 m_refs = 1;
};

class SharedInputStreamTest : public AuxModuleTest {
 protected:
  void SetUp() override {
    const qvID cid = KEL_SHARED_INPUT_STREAM_CID;
    m_stream = Create<qvIInputStream>(cid);
    ASSERT_TRUE(m_stream);
    ASSERT_EQ(m_stream->QueryInterface(qvISeekableStream::kIID, m_seekable.ReceiveVoid()), KEL_OK);
    ASSERT_EQ(m_stream->QueryInterface(ISharedInputStreamInit::kIID, m_init.ReceiveVoid()), KEL_OK);
    ASSERT_EQ(m_init->SetBuffer(kTen, 10, &m_owner), KEL_OK);
  }

  int64 Tell() {
    int64 position = -1;
    // Starting from -1, which is no valid position, shows that the call really wrote its out
    // value.
    EXPECT_EQ(m_seekable->Tell(&position), KEL_OK);
    return position;
  }
  // Reads up to `count` bytes; the result code goes to *rv.
  std::string Read(uint32 count, qvresult* rv = nullptr) {
    // Callers must keep count at 32 or below. The string is cut to the length the stream reports,
    // so a failed read has to report 0 to compare equal to an empty string.
    char buffer[32] = {};
    uint32 read = 99;
    qvresult result = m_stream->Read(buffer, count, &read);
    if (rv) *rv = result;
    else EXPECT_EQ(result, KEL_OK);
    return std::string(buffer, read);
  }

  // Declared before the interface pointers so that it is destroyed after them: the stream's last
  // release still calls into this object.
  Counted m_owner;
  kelcore::InterfacePtr<qvIInputStream> m_stream;
  kelcore::InterfacePtr<qvISeekableStream> m_seekable;
  kelcore::InterfacePtr<ISharedInputStreamInit> m_init;
};

TEST_F(SharedInputStreamTest, Seeks) {
  struct Case {
    int32 start;
    int32 whence;
    int64 offset;
    int64 position;
    // Result of the one-byte read after the seek; this is where an invalid target shows up.
    qvresult readResult;
  } cases[] = {
      {0, KEL_SEEK_END, -3, 7, KEL_OK},
      {0, KEL_SEEK_CUR, 100, 10, KEL_OK},
      {6, KEL_SEEK_CUR, -2, 4, KEL_OK},
      {6, KEL_SEEK_CUR, -7, 0, KEL_E_FAIL},
      {0, KEL_SEEK_SET, 4, 4, KEL_OK},
      {0, KEL_SEEK_SET, -1, 0, KEL_E_FAIL},
      {0, KEL_SEEK_END, 5, 10, KEL_OK},
      {3, 3, 0, 0, KEL_E_FAIL},  // no such origin
      {0, KEL_SEEK_SET, 0x100000005ll, 5, KEL_OK},  // the low 32 bits count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.start << " whence " << c.whence << " offset " << c.offset);
    // Besides setting the start, this good seek clears the failure a previous row may have left in
    // the shared stream.
    ASSERT_EQ(m_seekable->Seek(KEL_SEEK_SET, c.start), KEL_OK);
    // A target past the end is clamped to 10 and reads as end of data. A target below zero, such
    // as 6 - 7 = -1, leaves position 0 and makes the next read fail, while the seek itself still
    // returns KEL_OK.
    EXPECT_EQ(m_seekable->Seek(c.whence, c.offset), KEL_OK);  // always succeeds
    EXPECT_EQ(Tell(), c.position);
    qvresult rv = KEL_OK;
    std::string bytes = Read(1, &rv);
    EXPECT_EQ(rv, c.readResult);
    // At position 10 the read succeeds with no bytes; the bound keeps the terminating zero of kTen
    // from being expected as data.
    EXPECT_EQ(bytes, c.readResult == KEL_OK && c.position < 10 ? std::string(1, kTen[c.position]) : "");
  }
}

TEST_F(SharedInputStreamTest, AFailedSeekFailsReadsUntilTheNextGoodOne) {
  ASSERT_EQ(m_seekable->Seek(KEL_SEEK_SET, -1), KEL_OK);
  qvresult rv = KEL_OK;
  Read(4, &rv);
  EXPECT_EQ(rv, KEL_E_FAIL);
  uint32 read = 99;
  // Segment reads honour the failed state too, and the count must be overwritten with 0, not left
  // at 99.
  EXPECT_EQ(m_stream->ReadSegments(
                [](qvIInputStream*, void*, const char*, uint32, uint32, uint32*) { return KEL_OK; },
                nullptr, 4, &read),
            KEL_E_FAIL);
  EXPECT_EQ(read, 0u);
  ASSERT_EQ(m_seekable->Seek(KEL_SEEK_SET, 2), KEL_OK);
  EXPECT_EQ(Read(2), "23");

  ASSERT_EQ(m_seekable->Seek(KEL_SEEK_SET, -1), KEL_OK);
  // A new buffer clears the failed state and starts again at position 0, so ten requested bytes
  // give the five that exist.
  ASSERT_EQ(m_init->SetBuffer(kTen + 5, 5, &m_owner), KEL_OK);
  EXPECT_EQ(Read(10), "56789");
}

TEST_F(SharedInputStreamTest, ReadsToTheEnd) {
  uint32 available = 0;
  ASSERT_EQ(m_stream->Available(&available), KEL_OK);
  EXPECT_EQ(available, 10u);
  EXPECT_EQ(Read(3), "012");
  ASSERT_EQ(m_seekable->Seek(KEL_SEEK_SET, 8), KEL_OK);
  // Only two bytes remain after offset 8, so the read is short. The next one returns KEL_OK with
  // zero bytes, which is how end of data is told apart from a failure.
  EXPECT_EQ(Read(4), "89");
  EXPECT_EQ(Read(4), "");
  ASSERT_EQ(m_stream->Available(&available), KEL_OK);
  EXPECT_EQ(available, 0u);

  // Close leaves the bytes readable.
  EXPECT_EQ(m_stream->Close(), KEL_OK);
  ASSERT_EQ(m_seekable->Seek(KEL_SEEK_SET, 0), KEL_OK);
  EXPECT_EQ(Read(2), "01");
  // Accepted without effect: neither the length nor the position changes, so the next byte is
  // still the one at offset 2.
  EXPECT_EQ(m_seekable->SetEOF(), KEL_OK);
  EXPECT_EQ(Read(1), "2");

  bool nonBlocking = true;
  EXPECT_EQ(m_stream->IsNonBlocking(&nonBlocking), KEL_OK);
  EXPECT_FALSE(nonBlocking);

  uint32 read = 0;
  EXPECT_EQ(m_stream->Read(nullptr, 4, &read), KEL_E_POINTER);
  char byte;
  EXPECT_EQ(m_stream->Read(&byte, 1, nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_seekable->Tell(nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_stream->Available(nullptr), KEL_E_POINTER);
}

TEST_F(SharedInputStreamTest, WithoutBytesNothingIsRead) {
  const qvID cid = KEL_SHARED_INPUT_STREAM_CID;
  kelcore::InterfacePtr<qvIInputStream> empty = Create<qvIInputStream>(cid);
  char buffer[4];
  uint32 read = 99;
  // A stream that was never given a buffer behaves like one at its end, not like a failed one.
  EXPECT_EQ(empty->Read(buffer, 4, &read), KEL_OK);
  EXPECT_EQ(read, 0u);
  uint32 available = 99;
  EXPECT_EQ(empty->Available(&available), KEL_OK);
  EXPECT_EQ(available, 0u);
}

// What a segment writer saw and what it answers.
struct WriterScript {
  qvIInputStream* stream = nullptr;
  const char* segment = nullptr;
  // Starts at 99 because 0 is the value expected from the stream.
  uint32 offset = 99;
  uint32 count = 0;
  // Accumulates over all calls made with the same script, so a later unchanged value proves that
  // the writer was skipped.
  int calls = 0;
  uint32 claim = 0;  // bytes the writer says it took
  qvresult answer = KEL_OK;
};

qvresult __cdecl ScriptedWriter(qvIInputStream* stream, void* closure, const char* segment, uint32 offset,
                                uint32 count, uint32* consumed) {
  auto* script = static_cast<WriterScript*>(closure);
  script->stream = stream;
  script->segment = segment;
  script->offset = offset;
  script->count = count;
  ++script->calls;
  *consumed = script->claim;
  return script->answer;
}

TEST_F(SharedInputStreamTest, ReadSegmentsHandsOverTheBytesInPlace) {
  ASSERT_EQ(m_seekable->Seek(KEL_SEEK_SET, 3), KEL_OK);
  WriterScript script;
  script.claim = 2;
  uint32 read = 0;
  // From position 3 the writer is offered 4 bytes but takes 2. The position moves by what was
  // taken, to 5, not by what was offered.
  ASSERT_EQ(m_stream->ReadSegments(ScriptedWriter, &script, 4, &read), KEL_OK);
  EXPECT_EQ(script.calls, 1);
  EXPECT_EQ(script.stream, m_stream.Get());
  EXPECT_EQ(script.segment, kTen + 3);  // no copy
  EXPECT_EQ(script.offset, 0u);
  EXPECT_EQ(script.count, 4u);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(Tell(), 5);

  // Never more than what is left.
  script.claim = 0;
  ASSERT_EQ(m_stream->ReadSegments(ScriptedWriter, &script, 100, &read), KEL_OK);
  EXPECT_EQ(script.count, 5u);
  EXPECT_EQ(read, 0u);

  // At the end the writer is not called.
  ASSERT_EQ(m_seekable->Seek(KEL_SEEK_END, 0), KEL_OK);
  ASSERT_EQ(m_stream->ReadSegments(ScriptedWriter, &script, 4, &read), KEL_OK);
  // Still 2 from the calls above.
  EXPECT_EQ(script.calls, 2);
  EXPECT_EQ(read, 0u);
}

TEST_F(SharedInputStreamTest, AWriterClaimingMoreThanItGotIsClamped) {
  ASSERT_EQ(m_seekable->Seek(KEL_SEEK_SET, 6), KEL_OK);
  WriterScript script;
  script.claim = 1000;
  uint32 read = 0;
  ASSERT_EQ(m_stream->ReadSegments(ScriptedWriter, &script, 3, &read), KEL_OK);
  // The clamp is the 3 bytes offered, not the 4 remaining: 6 + 3 = 9 leaves exactly one byte to
  // read.
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(Tell(), 9);
  uint32 available = 0;
  ASSERT_EQ(m_stream->Available(&available), KEL_OK);
  EXPECT_EQ(available, 1u);
  EXPECT_EQ(Read(4), "9");
}

TEST_F(SharedInputStreamTest, AFailingWriterIsReportedAndTakesNothing) {
  ASSERT_EQ(m_seekable->Seek(KEL_SEEK_SET, 2), KEL_OK);
  WriterScript script;
  script.claim = 4;  // what a failing writer may leave in its out value
  script.answer = KEL_E_OUTOFMEMORY;
  uint32 read = 99;
  // The writer's own error code comes back unchanged, and its claim of 4 is ignored, so the same
  // bytes can be read again from position 2.
  EXPECT_EQ(m_stream->ReadSegments(ScriptedWriter, &script, 4, &read), KEL_E_OUTOFMEMORY);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(Tell(), 2);
  EXPECT_EQ(Read(2), "23");
  EXPECT_EQ(m_stream->ReadSegments(nullptr, nullptr, 4, &read), KEL_E_POINTER);
  EXPECT_EQ(m_stream->ReadSegments(ScriptedWriter, &script, 4, nullptr), KEL_E_POINTER);
}

TEST_F(SharedInputStreamTest, KeepsItsOwnerWhileItLives) {
  EXPECT_EQ(m_owner.m_refs, 2u);
  Counted next;
  // Rebinding releases the old owner and takes a reference on the new one; a null owner is also
  // accepted and just drops the previous one.
  ASSERT_EQ(m_init->SetBuffer(kTen, 2, &next), KEL_OK);
  EXPECT_EQ(m_owner.m_refs, 1u);
  EXPECT_EQ(next.m_refs, 2u);
  EXPECT_EQ(Read(5), "01");
  ASSERT_EQ(m_init->SetBuffer(kTen, 10, nullptr), KEL_OK);
  EXPECT_EQ(next.m_refs, 1u);

  ASSERT_EQ(m_init->SetBuffer(kTen, 10, &next), KEL_OK);
  // All three pointers refer to one object. Dropping two of them must not release the owner; only
  // the last one does, which also has to happen before the local owner goes out of scope.
  m_init.Reset();
  m_seekable.Reset();
  EXPECT_EQ(next.m_refs, 2u);
  m_stream.Reset();
  EXPECT_EQ(next.m_refs, 1u);
}

TEST_F(SharedInputStreamTest, AnswersItsInterfacesWithOneIdentity) {
  kelcore::InterfacePtr<qvIBase> fromStream, fromSeekable, fromInit;
  ASSERT_EQ(m_stream->QueryInterface(qvIBase::kIID, fromStream.ReceiveVoid()), KEL_OK);
  ASSERT_EQ(m_seekable->QueryInterface(qvIBase::kIID, fromSeekable.ReceiveVoid()), KEL_OK);
  ASSERT_EQ(m_init->QueryInterface(qvIBase::kIID, fromInit.ReceiveVoid()), KEL_OK);
  // COM identity rule: asking for the base interface gives the same pointer whichever interface is
  // asked.
  EXPECT_EQ(fromStream.Get(), fromSeekable.Get());
  EXPECT_EQ(fromStream.Get(), fromInit.Get());
  kelcore::InterfacePtr<qvIBase> other;
  EXPECT_EQ(m_stream->QueryInterface(qvIOutputStream::kIID, other.ReceiveVoid()), KEL_E_NOINTERFACE);
  EXPECT_EQ(other.Get(), nullptr);
}

// An outer object that aggregates the stream: it answers its own interface
// and hands the stream's to the inner object.
class Outer final : public qvIBase {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    ++m_queries;
    if (iid == qvIBase::kIID) {
      // The pointer handed out carries a reference that the receiver must release.
      AddRef();
      *out = this;
      return KEL_OK;
    }
    return m_inner ? m_inner->QueryInterface(iid, out) : KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override { return --m_refs; }

  // Holds the inner object's own base interface, not one that forwards to this outer; the test
  // releases it by hand.
  qvIBase* m_inner = nullptr;
  uint32 m_refs = 1;
  int m_queries = 0;
};

TEST_F(SharedInputStreamTest, AggregatesIntoAnOuterObject) {
  const qvID cid = KEL_SHARED_INPUT_STREAM_CID;
  Outer outer;
  void* refused = reinterpret_cast<void*>(1);
  // With an outer object, only the base interface may be requested at creation; another one is
  // refused and the out pointer is cleared.
  EXPECT_EQ(CreateRaw(cid, &outer, qvIInputStream::kIID, &refused), KEL_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);

  ASSERT_EQ(CreateRaw(cid, &outer, qvIBase::kIID, reinterpret_cast<void**>(&outer.m_inner)), KEL_OK);
  ASSERT_NE(outer.m_inner, nullptr);
  EXPECT_EQ(outer.m_refs, 1u);  // the inner object holds no reference to its outer

  // Through the outer, the stream's interfaces; their counts are the outer's.
  qvIInputStream* stream = nullptr;
  ASSERT_EQ(outer.QueryInterface(qvIInputStream::kIID, reinterpret_cast<void**>(&stream)), KEL_OK);
  EXPECT_EQ(outer.m_refs, 2u);
  qvIBase* identity = nullptr;
  int queries = outer.m_queries;
  // The inner object forwards this query to the outer, so the answer is the outer itself and its
  // query counter rises by one.
  ASSERT_EQ(stream->QueryInterface(qvIBase::kIID, reinterpret_cast<void**>(&identity)), KEL_OK);
  EXPECT_EQ(identity, static_cast<qvIBase*>(&outer));
  EXPECT_EQ(outer.m_queries, queries + 1);
  identity->Release();

  ISharedInputStreamInit* init = nullptr;
  ASSERT_EQ(stream->QueryInterface(ISharedInputStreamInit::kIID, reinterpret_cast<void**>(&init)), KEL_OK);
  Counted owner;
  ASSERT_EQ(init->SetBuffer(kTen, 10, &owner), KEL_OK);
  char buffer[3];
  uint32 read = 0;
  ASSERT_EQ(stream->Read(buffer, 3, &read), KEL_OK);
  EXPECT_EQ(std::string(buffer, read), "012");
  init->Release();
  stream->Release();
  EXPECT_EQ(outer.m_refs, 1u);

  // The outer's last step: release the inner object, which ends the stream.
  EXPECT_EQ(owner.m_refs, 2u);
  // The inner object's private count falls to 0 and frees the stream, which gives up the owner.
  // The pointers obtained through the outer were released first, since they count on the outer and
  // do not keep the stream alive.
  EXPECT_EQ(outer.m_inner->Release(), 0u);
  outer.m_inner = nullptr;
  EXPECT_EQ(owner.m_refs, 1u);
}

}  // namespace
