// The multiplex stream, the tee and the scriptable stream.
#include <gtest/gtest.h>

#include "streams/stream_framework.h"

using namespace streamtest;

namespace {

// Small in-memory sources made by this helper are fed to three wrappers, and the bytes that come
// out are compared with those put in. The multiplex stream joins its members into one sequence
// with a single position; the tee passes bytes to its reader and copies them to a sink; the
// scriptable stream returns them as a terminated block that the caller frees. Scripted members,
// recording sinks and a source that overstates its counts supply the failures. Many checks depend
// on earlier calls in the same test, because reading moves the shared position on.
kelcore::InterfacePtr<qvIInputStream> OverText(const char* text) {
  kelcore::InterfacePtr<qvIInputStream> stream;
  EXPECT_EQ(KEL_NewCharInputStream(stream.Receive(), text), KEL_OK);
  return stream;
}

class MultiplexInputStream : public FrameworkTest {
 protected:
  // Members are appended in list order, so that is also their index. The list holds bare pointers:
  // the caller's references must last through the call.
  kelcore::InterfacePtr<qvIMultiplexInputStream> Over(std::initializer_list<qvIInputStream*> members) {
    kelcore::InterfacePtr<qvIMultiplexInputStream> multiplex =
        Create<qvIMultiplexInputStream>(KEL_MULTIPLEX_INPUT_STREAM_CONTRACTID);
    for (qvIInputStream* member : members) EXPECT_EQ(multiplex->AppendStream(member), KEL_OK);
    return multiplex;
  }
};

TEST_F(MultiplexInputStream, ReadsItsMembersInOrderAndRewinds) {
  kelcore::InterfacePtr<qvIInputStream> ab = OverText("ab"), empty = OverText(""), cd = OverText("cd");
  kelcore::InterfacePtr<qvIMultiplexInputStream> multiplex = Over({ab.Get(), empty.Get(), cd.Get()});
  uint32 available = 0;
  // The count is the sum over the members, 2 + 0 + 2.
  EXPECT_EQ(multiplex->Available(&available), KEL_OK);
  EXPECT_EQ(available, 4u);
  char buffer[8];
  uint32 read = 0;
  // One read crosses from "ab" over the empty member into "cd"; an empty member must not look like
  // the end.
  EXPECT_EQ(multiplex->Read(buffer, 3, &read), KEL_OK);
  EXPECT_EQ(std::string(buffer, read), "abc");

  kelcore::InterfacePtr<qvISeekableStream> seekable = As<qvISeekableStream>(multiplex.Get());
  int64 position = -1;
  EXPECT_EQ(seekable->Tell(&position), KEL_OK);
  EXPECT_EQ(position, 3);
  // Going back to 0 has to rewind the members too, or the full read below would find just the "d"
  // that was left.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_SET, 0), KEL_OK);
  EXPECT_EQ(seekable->Tell(&position), KEL_OK);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(ReadAll(multiplex.Get(), 1), "abcd");
  // Offset 1 is refused, though 0 worked.
  EXPECT_EQ(seekable->Seek(KEL_SEEK_SET, 1), KEL_E_NOTIMPL);

  // A member that cannot seek makes the rewind fail.
  auto* plain = new ScriptedInput("xy");
  plain->m_seekable = false;
  auto unseekable = kelcore::InterfacePtr<qvIInputStream>::Adopt(plain);
  kelcore::InterfacePtr<qvIMultiplexInputStream> other = Over({unseekable.Get()});
  EXPECT_EQ(ReadAll(other.Get()), "xy");
  // The error is the one for the interface the member lacks, passed up from the rewind.
  EXPECT_EQ(As<qvISeekableStream>(other.Get())->Seek(KEL_SEEK_SET, 0), KEL_E_NOINTERFACE);
}

TEST_F(MultiplexInputStream, ClosedMembersAreExhaustedAndFailuresStopTheRead) {
  auto* closed = new ScriptedInput("never");
  closed->m_closed = true;
  auto* failing = new ScriptedInput("zz");
  failing->m_failAt = 0;
  failing->m_failure = KEL_E_FILE_LOCKED;
  kelcore::InterfacePtr<qvIInputStream> first = OverText("a");
  auto closedMember = kelcore::InterfacePtr<qvIInputStream>::Adopt(closed);
  auto failingMember = kelcore::InterfacePtr<qvIInputStream>::Adopt(failing);
  kelcore::InterfacePtr<qvIMultiplexInputStream> multiplex =
      Over({first.Get(), closedMember.Get(), failingMember.Get()});
  char buffer[8];
  uint32 read = 0;
  // The read gets "a", passes over the closed member and then meets the failure. As it already
  // holds a byte it returns KEL_OK with 1; reporting the error here would lose that byte.
  EXPECT_EQ(multiplex->Read(buffer, 8, &read), KEL_OK);
  EXPECT_EQ(std::string(buffer, read), "a");
  // Now nothing comes before the failing member, so its error is returned with a count of zero.
  EXPECT_EQ(multiplex->Read(buffer, 8, &read), KEL_E_FILE_LOCKED);
  EXPECT_EQ(read, 0u);
}

// A writer that stops must not make the multiplex stream skip the rest of
// the member it was reading.
TEST_F(MultiplexInputStream, ReadSegmentsStopsWithTheWriter) {
  kelcore::InterfacePtr<qvIInputStream> ab = OverText("abc"), cd = OverText("de");
  kelcore::InterfacePtr<qvIMultiplexInputStream> multiplex = Over({ab.Get(), cd.Get()});
  SegmentCollector collector;
  collector.take = 0;  // consumes nothing
  uint32 read = 9;
  // A writer that takes nothing ends the call with KEL_OK and zero bytes. It was offered "abc" at
  // offset 0, which stays unread for the next call.
  EXPECT_EQ(multiplex->ReadSegments(&SegmentCollector::Writer, &collector, 10, &read), KEL_OK);
  EXPECT_EQ(read, 0u);
  collector.take = 2;
  collector.claim = 50;  // claims more than it got: counted as what it was offered
  // "abc" is offered at 0 and the claim of 50 is cut to 3, then "de" is offered at 3 and cut to 2,
  // which makes 5. The first 0 in the offsets comes from the call before.
  EXPECT_EQ(multiplex->ReadSegments(&SegmentCollector::Writer, &collector, 10, &read), KEL_OK);
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(collector.offsets, (std::vector<uint32>{0, 0, 3}));
  // Bytes the writer claimed but did not keep count as consumed, so nothing is left.
  EXPECT_EQ(ReadAll(multiplex.Get()), "");
}

TEST_F(MultiplexInputStream, InsertAndRemoveKeepTheCurrentMember) {
  kelcore::InterfacePtr<qvIInputStream> a = OverText("aa"), b = OverText("bb"), c = OverText("cc"), d = OverText("dd");
  kelcore::InterfacePtr<qvIMultiplexInputStream> multiplex = Over({a.Get(), b.Get()});
  char buffer[8];
  uint32 read = 0;
  ASSERT_EQ(multiplex->Read(buffer, 3, &read), KEL_OK);  // into "bb"
  // The list becomes cc, aa, bb, so the index of the current member must move from 1 to 2 or
  // reading would go back to "aa".
  EXPECT_EQ(multiplex->InsertStream(c.Get(), 0), KEL_OK);    // before the current one
  // The list becomes cc, aa, dd, bb. As "bb" has already given a byte it stays current, and "dd"
  // now lies behind the reading position, so just "b" is left to read.
  EXPECT_EQ(multiplex->InsertStream(d.Get(), 2), KEL_OK);    // at it, while it has given bytes
  EXPECT_EQ(ReadAll(multiplex.Get()), "b");
  EXPECT_EQ(multiplex->InsertStream(nullptr, 0), KEL_E_POINTER);
  // Index 9 is past the end of a list of four; the count below shows that neither refused call
  // added a member.
  EXPECT_EQ(multiplex->InsertStream(a.Get(), 9), KEL_E_INVALIDARG);
  uint32 count = 0;
  EXPECT_EQ(multiplex->GetCount(&count), KEL_OK);
  EXPECT_EQ(count, 4u);
  kelcore::InterfacePtr<qvIInputStream> second;
  // Index 1 was 0 when "aa" was appended; the insert at the front moved it up.
  EXPECT_EQ(multiplex->GetStream(1, second.Receive()), KEL_OK);
  EXPECT_EQ(second.Get(), a.Get());
  // Removal accepts indexes below the count, so 4 of 4 is already out of range.
  EXPECT_EQ(multiplex->RemoveStream(4), KEL_E_INVALIDARG);
}

TEST(InputStreamTee, CopiesWhatIsReadIntoTheSink) {
  auto* sink = new RecordingOutput();
  // With two bytes taken per write, a 4-byte read needs two writes, so the tee has to go on until
  // the sink has the whole piece.
  sink->m_piece = 2;  // takes a few bytes per write
  auto sinkRef = kelcore::InterfacePtr<qvIOutputStream>::Adopt(sink);
  kelcore::InterfacePtr<qvIInputStream> tee;
  // The source is a temporary that is released at the end of this statement; the tee reads on
  // through a reference of its own.
  ASSERT_EQ(KEL_NewInputStreamTee(tee.Receive(), OverText("hello world").Get(), sink), KEL_OK);
  EXPECT_EQ(ReadAll(tee.Get(), 4), "hello world");
  EXPECT_EQ(sink->m_data, "hello world");

  SegmentCollector collector;
  collector.take = 3;
  collector.claim = 7;  // more than it was offered
  auto* segmentSink = new RecordingOutput();
  auto segmentSinkRef = kelcore::InterfacePtr<qvIOutputStream>::Adopt(segmentSink);
  kelcore::InterfacePtr<qvIInputStream> segmentTee;
  ASSERT_EQ(KEL_NewInputStreamTee(segmentTee.Receive(), OverText("abcdef").Get(), segmentSink), KEL_OK);
  uint32 read = 0;
  // Four bytes are offered, three kept and seven claimed. The claim is cut to 4 before the copy,
  // since copying seven would run past the six bytes of the source.
  EXPECT_EQ(segmentTee->ReadSegments(&SegmentCollector::Writer, &collector, 4, &read), KEL_OK);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(segmentSink->m_data, "abcd");  // the offered bytes, never past them
}

// `failAfter` is the number of writes that succeed first, with -1 for no failure. `expected` is
// what the sink holds after two reads of three bytes.
struct SinkCase {
  const char* name;
  bool acceptNothing;
  int failAfter;
  uint32 claimExtra;
  std::string expected;
};

// A sink that fails, takes nothing or claims more than it was given never
// fails the read, stalls it, or makes the tee copy from past its bytes.
TEST(InputStreamTee, BadSinksAreDroppedOrHeldToTheirBytes) {
  const SinkCase cases[] = {
      {"fails on its second write", false, 1, 0, "abc"},
      {"takes nothing", true, -1, 0, ""},
      {"claims more than it took", false, -1, 100, "abcdef"},
  };
  for (const SinkCase& c : cases) {
    auto* sink = new RecordingOutput();
    sink->m_acceptNothing = c.acceptNothing;
    sink->m_failAfter = c.failAfter;
    sink->m_claimExtra = c.claimExtra;
    auto sinkRef = kelcore::InterfacePtr<qvIOutputStream>::Adopt(sink);
    kelcore::InterfacePtr<qvIInputStream> tee;
    ASSERT_EQ(KEL_NewInputStreamTee(tee.Receive(), OverText("abcdefghi").Get(), sink), KEL_OK);
    char buffer[8];
    uint32 read = 0;
    EXPECT_EQ(tee->Read(buffer, 3, &read), KEL_OK) << c.name;
    // In the first case this is the sink's second write, the one that fails; the reader must still
    // get "def" and KEL_OK.
    EXPECT_EQ(tee->Read(buffer, 3, &read), KEL_OK) << c.name;
    EXPECT_EQ(std::string(buffer, read), "def") << c.name;
    // By now a bad sink has shown itself. The count is taken here so the third read can prove that
    // a dropped sink is not written to again.
    const size_t writes = sink->m_writeSizes.size();
    EXPECT_EQ(tee->Read(buffer, 3, &read), KEL_OK) << c.name;
    EXPECT_EQ(std::string(buffer, read), "ghi") << c.name;
    // A sink that claims too much is kept, with its claims cut to what it was given, so it also
    // receives the third piece.
    EXPECT_EQ(sink->m_data, c.expected + (c.claimExtra ? "ghi" : "")) << c.name;
    if (c.claimExtra == 0) {
      EXPECT_EQ(sink->m_writeSizes.size(), writes) << c.name << ": written again";
    }
  }
}

TEST(InputStreamTee, WithoutASourceNothingWorks) {
  kelcore::InterfacePtr<qvIInputStream> tee;
  // Creation accepts a null source; the error comes at first use, and SetSource can still make the
  // tee work afterwards.
  ASSERT_EQ(KEL_NewInputStreamTee(tee.Receive(), nullptr, nullptr), KEL_OK);
  char buffer[4];
  uint32 read = 0;
  EXPECT_EQ(tee->Read(buffer, 4, &read), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(tee->Close(), KEL_E_NOT_INITIALIZED);
  kelcore::InterfacePtr<qvIInputStreamTee> control = As<qvIInputStreamTee>(tee.Get());
  kelcore::InterfacePtr<qvIInputStream> source = OverText("late");
  EXPECT_EQ(control->SetSource(source.Get()), KEL_OK);
  EXPECT_EQ(ReadAll(tee.Get()), "late");
  kelcore::InterfacePtr<qvIInputStream> got;
  EXPECT_EQ(control->GetSource(got.Receive()), KEL_OK);
  // The very object that was set comes back, not a wrapper.
  EXPECT_EQ(got.Get(), source.Get());
}

// Reports an available count it does not have.
class Boastful final : public qvIInputStream {
 public:
  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override {
    // The new count is held in a local because the member is gone once the object deletes itself.
    uint32 n = --m_refs;
    if (!n) delete this;
    return n;
  }
  KEL_METHOD Close() override { return KEL_OK; }
  KEL_METHOD Available(uint32* out) override {
    *out = m_available;
    return KEL_OK;
  }
  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) override {
    // At most three bytes are really copied, however many are claimed, and the stream has no end.
    uint32 n = std::min<uint32>(count, 3);
    memcpy(buffer, "xyz", n);
    *read = n + m_claimExtra;
    return KEL_OK;
  }
  // Refused, so a user of this source has to go through Read, where the false counts are.
  KEL_METHOD ReadSegments(qvWriteSegmentProc, void*, uint32, uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD IsNonBlocking(bool* out) override {
    *out = false;
    return KEL_OK;
  }
  uint32 m_available = 0xFFFFFFFF;
  uint32 m_claimExtra = 0;

 private:
  // Starts at one for the reference that Adopt takes over.
  uint32 m_refs = 1;
};

class ScriptableInputStream : public FrameworkTest {};

TEST_F(ScriptableInputStream, ReadsTheAvailableBytesAsText) {
  kelcore::InterfacePtr<qvIScriptableInputStream> scriptable =
      Create<qvIScriptableInputStream>(KEL_SCRIPTABLE_INPUT_STREAM_CONTRACTID);
  char* text = nullptr;
  EXPECT_EQ(scriptable->Read(10, &text), KEL_E_NOT_INITIALIZED);
  ASSERT_EQ(scriptable->Init(OverText("hello").Get()), KEL_OK);
  // Asking for 100 when 5 are available gives a block of 5 and the terminator; the count is an
  // upper limit.
  ASSERT_EQ(scriptable->Read(100, &text), KEL_OK);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "hello");
  KEL_Free(text);
  EXPECT_EQ(scriptable->Init(nullptr), KEL_E_POINTER);
}

// A count of 0xFFFFFFFF plus the terminator does not fit 32 bits: no
// one-byte block is made and written past.
TEST_F(ScriptableInputStream, HugeCountsAreSizedWithoutWrapping) {
  kelcore::InterfacePtr<qvIScriptableInputStream> scriptable =
      Create<qvIScriptableInputStream>(KEL_SCRIPTABLE_INPUT_STREAM_CONTRACTID);
  auto* boastful = new Boastful();
  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(boastful);
  ASSERT_EQ(scriptable->Init(source.Get()), KEL_OK);
  // A pointer that is not null, so the check after the call proves the failure cleared it.
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(scriptable->Read(0xFFFFFFFF, &text), KEL_E_OUTOFMEMORY);
  EXPECT_EQ(text, nullptr);

  // A source that claims more than it read is terminated after what fits.
  boastful->m_available = 2;
  boastful->m_claimExtra = 1000;
  // Two bytes are available, so room is made for two, yet the source claims 2 + 1000. The
  // terminator must go to index 2, not 1002.
  ASSERT_EQ(scriptable->Read(10, &text), KEL_OK);
  EXPECT_STREQ(text, "xy");
  KEL_Free(text);
}

}  // namespace
