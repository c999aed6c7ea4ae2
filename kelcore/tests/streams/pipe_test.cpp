// The pipe: bounded segments, blocking and non-blocking ends, closes from
// either end, callbacks on another thread's queue, and searching.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>

#include "streams/stream_framework.h"

using namespace streamtest;

namespace {

// A framework thread running `body`; Done waits a bounded time for it.
class Worker {
 public:
  explicit Worker(std::function<void()> body) : m_body(std::move(body)) {
    // Manual reset, so one test can ask Done several times. The event and the body must both be in
    // place before the thread is made, as Run may start using them at once.
    m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = KEL_CreateThread(KEL_USER_THREAD, &Worker::Run, this, KEL_PRIORITY_NORMAL, KEL_GLOBAL_THREAD,
                                KEL_JOINABLE_THREAD, 0);
  }
  // The join has no time limit and keeps the thread from outliving the locals its body refers to.
  // A test must therefore unblock a stuck body before it returns. The event is closed last because
  // Run sets it.
  ~Worker() {
    if (m_thread) KEL_JoinThread(m_thread);
    CloseHandle(m_done);
  }
  bool Started() const { return m_thread != nullptr; }
  bool Done(DWORD milliseconds = 5000) { return WaitForSingleObject(m_done, milliseconds) == WAIT_OBJECT_0; }

 private:
  static void __cdecl Run(void* self) {
    auto* worker = static_cast<Worker*>(self);
    worker->m_body();
    // Set after the body has returned, so once Done is true the results it wrote can be read.
    SetEvent(worker->m_done);
  }
  std::function<void()> m_body;
  HANDLE m_done = nullptr;
  KEL_RuntimeThread* m_thread = nullptr;
};

// Records its calls and the thread they came on.
class RecordingCallback final : public qvIInputStreamCallback, public qvIOutputStreamCallback {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    // The class inherits the base interface twice; answering with the input side each time gives
    // callers one stable pointer for identity.
    if (iid == qvIBase::kIID || iid == qvIInputStreamCallback::kIID)
      *out = static_cast<qvIInputStreamCallback*>(this);
    else if (iid == qvIOutputStreamCallback::kIID)
      *out = static_cast<qvIOutputStreamCallback*>(this);
    else
      return KEL_E_NOINTERFACE;
    AddRef();
    return KEL_OK;
  }
  // Atomic, because the pipe may take or drop a reference on a thread other than the test's.
  KEL_METHOD_(uint32) AddRef() override { return static_cast<uint32>(KEL_AtomicIncrement(&m_refs)); }
  KEL_METHOD_(uint32) Release() override {
    const int32 n = KEL_AtomicDecrement(&m_refs);
    if (n == 0) {
      // Runs while the object still exists, as the function is one of its own members.
      if (m_onLastRelease) m_onLastRelease();
      delete this;
    }
    return static_cast<uint32>(n);
  }
  // The pointer is kept for comparison alone and takes no reference.
  KEL_METHOD OnInputStreamReady(qvIAsyncInputStream* stream) override {
    m_inputStream = stream;
    return Called();
  }
  KEL_METHOD OnOutputStreamReady(qvIAsyncOutputStream* stream) override {
    m_outputStream = stream;
    return Called();
  }
  // Adding zero is an atomic read, needed where another thread may be calling back.
  int32 Calls() { return KEL_AtomicAdd(&m_calls, 0); }
  int32 Refs() { return KEL_AtomicAdd(&m_refs, 0); }

  DWORD m_thread = 0;
  // Starts as a pointer that no stream has, so a call with null can be told from no call at all.
  qvIAsyncInputStream* m_inputStream = reinterpret_cast<qvIAsyncInputStream*>(1);
  qvIAsyncOutputStream* m_outputStream = reinterpret_cast<qvIAsyncOutputStream*>(1);
  std::function<void()> m_onLastRelease;

 private:
  qvresult Called() {
    // Recorded before the count goes up, so a thread that sees the new count also finds the thread
    // id.
    m_thread = GetCurrentThreadId();
    KEL_AtomicIncrement(&m_calls);
    return KEL_OK;
  }
  int32 m_refs = 1;
  int32 m_calls = 0;
};

class Pipes : public FrameworkTest {
 protected:
  // The pipe's monitor is the runtime's: the pipe goes before the framework.
  void TearDown() override {
    m_input.Reset();
    m_output.Reset();
    m_pipe.Reset();
    FrameworkTest::TearDown();
  }
  // The pipe holds at most `segmentSize` times `segmentCount` bytes. A failed ASSERT in here
  // leaves this helper, not the test that called it.
  void Make(bool nonBlockingInput, bool nonBlockingOutput, uint32 segmentSize, uint32 segmentCount) {
    m_pipe = Create<qvIPipe>(KEL_PIPE_CONTRACTID);
    ASSERT_TRUE(m_pipe);
    ASSERT_EQ(m_pipe->Init(nonBlockingInput, nonBlockingOutput, segmentSize, segmentCount, nullptr), KEL_OK);
    ASSERT_EQ(m_pipe->GetInputStream(m_input.Receive()), KEL_OK);
    ASSERT_EQ(m_pipe->GetOutputStream(m_output.Receive()), KEL_OK);
  }
  // The count is passed on whatever the result, so tests can check that a refused write reports
  // zero.
  qvresult Write(const std::string& text, uint32* written = nullptr) {
    uint32 n = 0;
    qvresult rv = m_output->Write(text.data(), static_cast<uint32>(text.size()), &n);
    if (written) *written = n;
    return rv;
  }
  std::string Read(uint32 count, qvresult* rv = nullptr) {
    // Made as long as the request and cut to what arrived, so a read that fails without bytes
    // gives an empty string.
    std::string buffer(count, '\0');
    uint32 n = 0;
    qvresult result = m_input->Read(&buffer[0], count, &n);
    if (rv) *rv = result;
    buffer.resize(n);
    return buffer;
  }
  kelcore::InterfacePtr<qvIPipe> m_pipe;
  kelcore::InterfacePtr<qvIAsyncInputStream> m_input;
  kelcore::InterfacePtr<qvIAsyncOutputStream> m_output;
};

TEST_F(Pipes, ANonBlockingWriterFillsTheSegmentsAndGoesOnWhenTheyAreRead) {
  Make(true, true, 4, 2);
  uint32 written = 0;
  EXPECT_EQ(Write("12345678", &written), KEL_OK);
  EXPECT_EQ(written, 8u);
  // Two segments of four are full; a writer that may not wait gets the error and nothing is taken.
  EXPECT_EQ(Write("9", &written), KEL_E_WOULD_BLOCK);
  EXPECT_EQ(written, 0u);
  // Emptying a whole segment gives its room back to the writer.
  EXPECT_EQ(Read(4), "1234");
  // Six bytes meet room for four: a partial write is a success, and the caller must look at the
  // count.
  EXPECT_EQ(Write("abcdef", &written), KEL_OK);
  EXPECT_EQ(written, 4u);
  uint32 available = 0;
  EXPECT_EQ(m_input->Available(&available), KEL_OK);
  EXPECT_EQ(available, 8u);
  EXPECT_EQ(Read(100), "5678abcd");
  qvresult rv = KEL_OK;
  EXPECT_EQ(Read(1, &rv), "");
  // Empty while the writer is still open means "try again", unlike the KEL_OK with zero bytes that
  // marks the end.
  EXPECT_EQ(rv, KEL_E_WOULD_BLOCK);
  int64 position = 0;
  kelcore::InterfacePtr<qvISeekableStream> seekable = As<qvISeekableStream>(m_input.Get());
  EXPECT_EQ(seekable->Tell(&position), KEL_OK);
  // The position counts the bytes read over the pipe's life, 4 + 8, not a place in a segment.
  EXPECT_EQ(position, 12);
  EXPECT_EQ(seekable->Seek(KEL_SEEK_SET, 0), KEL_E_NOTIMPL);
}

TEST_F(Pipes, AfterTheWriterClosesTheReaderDrainsTheBytes) {
  Make(true, true, 4, 4);
  ASSERT_EQ(Write("hello"), KEL_OK);
  EXPECT_EQ(m_output->Close(), KEL_OK);
  qvresult rv = KEL_E_UNEXPECTED;
  // The writer's close leaves the five bytes in place, here spread over two segments.
  EXPECT_EQ(Read(3, &rv), "hel");
  EXPECT_EQ(Read(10, &rv), "lo");
  EXPECT_EQ(Read(10, &rv), "");
  EXPECT_EQ(rv, KEL_OK);  // the end
  EXPECT_EQ(Read(10, &rv), "");
  EXPECT_EQ(rv, KEL_OK);
  uint32 available = 9;
  // Available gives the closed error once the pipe is drained, although Read reports the same
  // state as a plain end.
  EXPECT_EQ(m_input->Available(&available), KEL_E_STREAM_CLOSED);
  EXPECT_EQ(Write("more"), KEL_E_STREAM_CLOSED);
}

TEST_F(Pipes, AFailureCloseWinsAndReachesBothEnds) {
  Make(true, true, 4, 4);
  ASSERT_EQ(Write("abc"), KEL_OK);
  EXPECT_EQ(m_input->CloseWithStatus(KEL_E_FILE_LOCKED), KEL_OK);  // the reader's close drops the bytes
  // The pipe already has a failure status, so this second one is accepted but not kept: both ends
  // go on reporting the first.
  EXPECT_EQ(m_output->CloseWithStatus(KEL_E_FAIL), KEL_OK);
  qvresult rv = KEL_OK;
  EXPECT_EQ(Read(3, &rv), "");
  EXPECT_EQ(rv, KEL_E_FILE_LOCKED);
  EXPECT_EQ(Write("x"), KEL_E_FILE_LOCKED);
}

TEST_F(Pipes, ReleasingTheInputEndClosesThePipe) {
  Make(true, true, 4, 4);
  // The pipe object and the output end are still held; losing the last reference to the input end
  // is enough to close the pipe for the writer.
  m_input.Reset();
  EXPECT_EQ(Write("lost"), KEL_E_STREAM_CLOSED);
}

TEST_F(Pipes, ABlockingReaderWakesForBytesAndForTheEnd) {
  // The input end waits, while the writer on the test's thread does not, so the test itself cannot
  // hang in Write.
  Make(false, true, 16, 4);
  std::string first, second;
  qvresult firstResult = KEL_E_UNEXPECTED, secondResult = KEL_E_UNEXPECTED;
  Worker reader([&] {
    first = Read(10, &firstResult);
    second = Read(10, &secondResult);
  });
  ASSERT_TRUE(reader.Started());
  EXPECT_FALSE(reader.Done(100));  // waiting on the empty pipe
  ASSERT_EQ(Write("hello"), KEL_OK);
  // Gives the reader time to take "hello" and block again, so that the close meets a waiting read.
  Sleep(100);
  EXPECT_EQ(m_output->Close(), KEL_OK);
  // Kept in a variable because a failed ASSERT returns at once, and the Worker's destructor would
  // then join a thread that is still waiting.
  const bool done = reader.Done();
  if (!done) m_input->CloseWithStatus(KEL_E_FAIL);  // let it go, so the test ends
  ASSERT_TRUE(done);
  EXPECT_EQ(first, "hello");
  EXPECT_EQ(firstResult, KEL_OK);
  EXPECT_EQ(second, "");
  EXPECT_EQ(secondResult, KEL_OK);
}

// A writer's close without a failure must end a blocked reader's wait.
TEST_F(Pipes, TheWritersCloseWithoutAFailureEndsABlockedRead) {
  Make(false, true, 16, 4);
  // A value the read must overwrite, so the empty string below proves that it returned.
  std::string got = "unset";
  qvresult result = KEL_E_UNEXPECTED;
  Worker reader([&] { got = Read(10, &result); });
  ASSERT_TRUE(reader.Started());
  EXPECT_FALSE(reader.Done(100));
  // KEL_OK as the status is an ordinary close: the blocked read must wake and report the end, not
  // an error.
  EXPECT_EQ(m_output->CloseWithStatus(KEL_OK), KEL_OK);
  const bool done = reader.Done();
  if (!done) m_input->CloseWithStatus(KEL_E_FAIL);
  ASSERT_TRUE(done) << "the reader still waits";
  EXPECT_EQ(got, "");
  EXPECT_EQ(result, KEL_OK);
}

TEST_F(Pipes, ABlockingWriterWaitsForRoom) {
  // The pipe holds four bytes and the text has 33, so the single Write call has to wait for room
  // again and again.
  Make(true, false, 4, 1);
  const std::string text = "a text longer than the pipe holds";
  qvresult result = KEL_E_UNEXPECTED;
  uint32 written = 0;
  Worker writer([&] { result = Write(text, &written); });
  ASSERT_TRUE(writer.Started());
  std::string got;
  const DWORD start = GetTickCount();
  // The reader does not block, so the loop is bounded by time; the unsigned difference stays right
  // even if the tick count wraps.
  while (got.size() < text.size() && GetTickCount() - start < 5000) {
    qvresult rv = KEL_OK;
    // Reads of three do not match the segment of four, so reading and freeing segments fall out of
    // step.
    std::string piece = Read(3, &rv);
    if (piece.empty()) Sleep(1);
    got += piece;
  }
  const bool done = writer.Done();
  if (!done) m_input->CloseWithStatus(KEL_E_FAIL);
  ASSERT_TRUE(done);
  EXPECT_EQ(result, KEL_OK);
  EXPECT_EQ(written, text.size());
  EXPECT_EQ(got, text);
}

TEST_F(Pipes, AsyncWaitCallsBackWhenReadyOrOnlyAtTheClose) {
  Make(true, true, 4, 1);
  auto ready = kelcore::InterfacePtr<RecordingCallback>::Adopt(new RecordingCallback());
  // With no target the pipe calls back directly, on the thread that made it ready, so the counts
  // below can be checked without waiting.
  ASSERT_EQ(m_input->AsyncWait(ready.Get(), 0, 0, nullptr), KEL_OK);
  EXPECT_EQ(ready->Calls(), 0);  // nothing to read yet: stored
  ASSERT_EQ(Write("ab"), KEL_OK);
  EXPECT_EQ(ready->Calls(), 1);
  EXPECT_EQ(ready->m_inputStream, m_input.Get());
  // A callback serves one wait; it has to be given again to be called again.
  ASSERT_EQ(m_input->AsyncWait(ready.Get(), 0, 0, nullptr), KEL_OK);
  EXPECT_EQ(ready->Calls(), 2);  // bytes are there: at once

  auto closing = kelcore::InterfacePtr<RecordingCallback>::Adopt(new RecordingCallback());
  ASSERT_EQ(m_input->AsyncWait(closing.Get(), KEL_ASYNC_WAIT_CLOSURE_ONLY, 0, nullptr), KEL_OK);
  // Fills the segment to four bytes and shows that arriving data does not fire a wait for the
  // close.
  ASSERT_EQ(Write("cd"), KEL_OK);
  EXPECT_EQ(closing->Calls(), 0);

  auto room = kelcore::InterfacePtr<RecordingCallback>::Adopt(new RecordingCallback());
  ASSERT_EQ(m_output->AsyncWait(room.Get(), 0, 0, nullptr), KEL_OK);  // the one segment is full
  EXPECT_EQ(room->Calls(), 0);
  // Reading the full segment makes room, and the stored output callback is called from inside this
  // Read.
  EXPECT_EQ(Read(4), "abcd");
  EXPECT_EQ(room->Calls(), 1);
  EXPECT_EQ(room->m_outputStream, m_output.Get());

  // The writer's close is what the stored input callback was waiting for.
  EXPECT_EQ(m_output->Close(), KEL_OK);
  EXPECT_EQ(closing->Calls(), 1);
  EXPECT_EQ(ready->Refs(), 1);  // the pipe keeps no callback it has called
  EXPECT_EQ(closing->Refs(), 1);
}

// A callback given with a target runs on the target's thread.
TEST_F(Pipes, ACallbackWithATargetRunsOnThatThread) {
  Make(true, true, 16, 4);
  kelcore::InterfacePtr<qvIEventQueueService> queues;
  ASSERT_EQ(m_services->GetServiceByContractID(KEL_EVENT_QUEUE_SERVICE_CONTRACTID, qvIEventQueueService::kIID,
                                               queues.ReceiveVoid()),
            KEL_OK);
  kelcore::InterfacePtr<qvIEventQueue> main;
  ASSERT_EQ(queues->GetQueueForThread(KEL_EVENT_QUEUE_MAIN_THREAD, main.Receive()), KEL_OK);
  auto callback = kelcore::InterfacePtr<RecordingCallback>::Adopt(new RecordingCallback());
  // Nothing is readable yet, so the callback is stored together with the queue it must be
  // delivered through.
  ASSERT_EQ(m_input->AsyncWait(callback.Get(), 0, 0, main.Get()), KEL_OK);

  Worker writer([&] { Write("from a worker"); });
  ASSERT_TRUE(writer.Done());
  EXPECT_EQ(callback->Calls(), 0);  // posted, not called on the writer's thread
  const DWORD start = GetTickCount();
  // The posted event can run only on this thread, so the loop serves the window messages and the
  // queue itself, for five seconds at most.
  while (callback->Calls() == 0 && GetTickCount() - start < 5000) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    main->ProcessPendingEvents();
    Sleep(1);
  }
  ASSERT_EQ(callback->Calls(), 1);
  EXPECT_EQ(callback->m_thread, GetCurrentThreadId());
  EXPECT_EQ(callback->m_inputStream, m_input.Get());
  EXPECT_EQ(Read(100), "from a worker");
  // The reference held for the posted call is gone once the event has run.
  EXPECT_EQ(callback->Refs(), 1);
}

// Replacing a stored callback releases it once the monitor is left: its
// last release may wait for another thread that uses the pipe.
TEST_F(Pipes, AReplacedCallbackIsReleasedOutsideThePipesMonitor) {
  Make(true, true, 16, 4);
  bool otherThreadGotIn = false;
  std::unique_ptr<Worker> other;  // joined at the end, when the monitor is free in any case
  auto* callback = new RecordingCallback();
  callback->m_onLastRelease = [&] {
    // The new thread needs the pipe's monitor for Available. Were it still held here, that thread
    // would wait for this one while this one waits in Done.
    other.reset(new Worker([this] {
      uint32 available = 0;
      m_input->Available(&available);
    }));
    // False after two seconds means the monitor was not free during the release.
    otherThreadGotIn = other->Done(2000);
  };
  ASSERT_EQ(m_input->AsyncWait(callback, 0, 0, nullptr), KEL_OK);
  callback->Release();  // the pipe holds the only reference now
  // A null callback clears the stored one, which drops its last reference and runs the function
  // above within this call.
  ASSERT_EQ(m_input->AsyncWait(nullptr, 0, 0, nullptr), KEL_OK);
  EXPECT_TRUE(otherThreadGotIn);
}

// An event target of the test's own: it keeps posted events and can say
// that the caller is elsewhere.
class HeldTarget final : public qvIEventTarget {
 public:
  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  // Does not delete, because the tests keep the target on the stack.
  KEL_METHOD_(uint32) Release() override { return --m_refs; }
  // An accepted event belongs to the target until RunAll disposes of it; a refused one stays with
  // the caller.
  KEL_METHOD PostEvent(qvEvent* event) override {
    if (m_refusePosts) return KEL_E_FAIL;
    m_events.push_back(event);
    return KEL_OK;
  }
  KEL_METHOD IsOnCurrentThread(bool* out) override {
    *out = m_here;
    return KEL_OK;
  }
  void RunAll() {
    std::vector<qvEvent*> events;
    // Swapped out first, so an event posted by a handler goes to the new list and does not disturb
    // the loop.
    events.swap(m_events);
    for (qvEvent* event : events) {
      // The handler must come first, since the destructor ends the event's life.
      event->m_handler(event);
      event->m_destructor(event);
    }
  }
  std::vector<qvEvent*> m_events;
  bool m_here = false;
  bool m_refusePosts = false;
  uint32 m_refs = 1;
};

// A proxy dropped before its event ran carries the callback to the
// target's thread instead of releasing it where it was dropped.
TEST_F(Pipes, ADroppedProxyReleasesTheCallbackOnTheTargetsThread) {
  Make(true, true, 16, 4);
  HeldTarget target;
  auto callback = kelcore::InterfacePtr<RecordingCallback>::Adopt(new RecordingCallback());
  ASSERT_EQ(m_input->AsyncWait(callback.Get(), 0, 0, &target), KEL_OK);  // stored as a proxy
  ASSERT_EQ(m_input->AsyncWait(nullptr, 0, 0, nullptr), KEL_OK);          // the proxy is dropped
  ASSERT_EQ(target.m_events.size(), 1u);
  // One reference is the test's own, the other travels with the event that the dropped proxy
  // posted.
  EXPECT_EQ(callback->Refs(), 2);  // still held, for the target's thread
  target.RunAll();
  EXPECT_EQ(callback->Calls(), 1);
  // A null stream marks a call made to hand the callback back, not because the pipe is ready.
  EXPECT_EQ(callback->m_inputStream, nullptr);
  EXPECT_EQ(callback->Refs(), 1);

  // With posts refused, the dropped proxy has no way to reach the target's thread.
  target.m_refusePosts = true;
  ASSERT_EQ(m_input->AsyncWait(callback.Get(), 0, 0, &target), KEL_OK);
  ASSERT_EQ(m_input->AsyncWait(nullptr, 0, 0, nullptr), KEL_OK);
  EXPECT_EQ(callback->Refs(), 2);  // kept alive rather than released on the wrong thread

  // The target now reports that the caller is on its thread, so no event is needed.
  target.m_here = true;
  auto local = kelcore::InterfacePtr<RecordingCallback>::Adopt(new RecordingCallback());
  ASSERT_EQ(m_input->AsyncWait(local.Get(), 0, 0, &target), KEL_OK);
  ASSERT_EQ(m_input->AsyncWait(nullptr, 0, 0, nullptr), KEL_OK);
  EXPECT_EQ(local->Refs(), 1);  // on the target's thread already: released at once
  EXPECT_EQ(local->Calls(), 0);
}

// Each end counts references from any thread (a callback's thread takes
// one): no update is lost.
TEST_F(Pipes, EndReferencesCountedFromTwoThreads) {
  Make(true, true, 16, 4);
  // The threads share this bare pointer, and the reference in m_input keeps the count above zero
  // while they run.
  qvIAsyncInputStream* input = m_input.Get();
  auto churn = [input] {
    for (int i = 0; i < 200000; ++i) {
      input->AddRef();
      input->Release();
    }
  };
  Worker first(churn), second(churn);
  ASSERT_TRUE(first.Done(20000));
  ASSERT_TRUE(second.Done(20000));
  // A lost increment could bring the count to zero early and close the pipe, which this write
  // would show.
  EXPECT_EQ(Write("still open"), KEL_OK);
  // A lost decrement would leave the count too high, and this Reset would then not close the pipe.
  m_input.Reset();
  EXPECT_EQ(Write("x"), KEL_E_STREAM_CLOSED);
}

TEST_F(Pipes, SearchFindsTextAcrossSegments) {
  Make(true, true, 4, 4);
  ASSERT_EQ(Write("xxab"), KEL_OK);
  // "ab" ends the first segment and "c" starts the second, so the match at offset 2 crosses the
  // border.
  ASSERT_EQ(Write("cyyy"), KEL_OK);
  kelcore::InterfacePtr<qvISearchableInputStream> search = As<qvISearchableInputStream>(m_input.Get());
  bool found = false;
  uint32 offset = 99;
  EXPECT_EQ(search->Search("abc", false, &found, &offset), KEL_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(offset, 2u);
  // The second argument asks for case to be ignored.
  EXPECT_EQ(search->Search("ABC", true, &found, &offset), KEL_OK);
  EXPECT_TRUE(found);
  // Eight bytes and three letters leave 5 as the last possible start, so a later search can go on
  // from 6 once more bytes have come.
  EXPECT_EQ(search->Search("ABC", false, &found, &offset), KEL_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(offset, 6u);  // no match can start before byte 6
  // The text is longer than the eight bytes held, so no start can be ruled out and the offset is
  // 0.
  EXPECT_EQ(search->Search("longer than the bytes", false, &found, &offset), KEL_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(Read(3), "xxa");
  // After three bytes are read "bcyyy" is left, and offsets count from the reading position: "yy"
  // is at 2.
  EXPECT_EQ(search->Search("yy", false, &found, &offset), KEL_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(offset, 2u);
}

struct Claimer {
  static qvresult __cdecl Reader(qvIOutputStream*, void* closure, char* segment, uint32, uint32 count,
                                 uint32* supplied) {
    auto* text = static_cast<std::string*>(closure);
    // The copy stays within the room even though the count reported below does not; with the text
    // used up it supplies zero, which ends the writing.
    const uint32 n = std::min<uint32>(count, static_cast<uint32>(text->size()));
    memcpy(segment, text->data(), n);
    text->erase(0, n);
    *supplied = n ? n + 1000 : 0;  // claims more than the room
    return KEL_OK;
  }
};

TEST_F(Pipes, SegmentCountsAreClampedToWhatWasOffered) {
  Make(true, true, 4, 4);
  std::string source = "0123456789";
  uint32 written = 0;
  // The segments get 4, 4 and 2 bytes. Each claim is cut to the room offered, so the last one
  // counts as 2 and the total is 10.
  EXPECT_EQ(m_output->WriteSegments(&Claimer::Reader, &source, 10, &written), KEL_OK);
  EXPECT_EQ(written, 10u);
  SegmentCollector collector;
  collector.take = 1;
  collector.claim = 77;
  uint32 read = 0;
  // The first segment offers four bytes and the second just two of its four, to stay within six.
  // The writer keeps one each time, but its claims use up the whole offer, which gives offsets 0
  // and 4.
  EXPECT_EQ(m_input->ReadSegments(&SegmentCollector::Writer, &collector, 6, &read), KEL_OK);
  EXPECT_EQ(read, 6u);
  EXPECT_EQ(collector.offsets, (std::vector<uint32>{0, 4}));
  // The unread half of the second segment and the two bytes of the third are still there, in
  // order.
  EXPECT_EQ(Read(10), "6789");
}

}  // namespace
