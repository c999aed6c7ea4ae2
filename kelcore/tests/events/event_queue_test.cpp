// Event queues through the framework: the main thread's native queue and its
// hidden window in the program's own message loop, synchronous posts,
// rounds, revoking, queue chains, and queues that go away while messages or
// posters still refer to them. Every wait is bounded.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <vector>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "message_loop.h"


namespace {

// An event that counts how often it was handled and destroyed, and where.
struct TestEvent {
  // The callbacks get a qvEvent pointer and cast it back to TestEvent, which works only while this
  // member is at offset zero.
  qvEvent event;  // first: the record is the object
  // The counters and the thread ID are atomic because an event can be handled on one thread while
  // another reads them.
  std::atomic<int> handled{0};
  std::atomic<int> destroyed{0};
  std::atomic<DWORD> handlerThread{0};
  // Returned by Handle; for a synchronous post it is the value that reaches the poster.
  void* result = nullptr;
  // A plain function pointer, so the lambdas given to it cannot capture anything; context carries
  // what they need.
  void (*onHandle)(TestEvent*) = nullptr;
  void* context = nullptr;

  // The owner is the tag that RevokeEvents matches. It is null unless a test sets it, so such
  // events survive a revocation for another owner.
  explicit TestEvent(void* owner = nullptr) { qvInitEvent(&event, owner, &Handle, &Destroy); }
  static void* __cdecl Handle(qvEvent* e) {
    auto* self = reinterpret_cast<TestEvent*>(e);
    self->handlerThread = GetCurrentThreadId();
    ++self->handled;
    // The hook runs after the thread and the count are recorded, so they are already up to date if
    // it quits the loop or starts a nested round.
    if (self->onHandle) self->onHandle(self);
    return self->result;
  }
  // Counts without freeing, because the events are local variables of the tests. Each one must
  // stay alive until the queue has let go of it.
  static void __cdecl Destroy(qvEvent* e) { ++reinterpret_cast<TestEvent*>(e)->destroyed; }
};

// True when `event` is linked into a queue (read under the queue's monitor).
bool IsQueued(qvIEventQueue* queue, qvEvent* event) {
  queue->EnterMonitor();
  // An event outside a queue is linked to itself, so any other m_next means that it is queued. The
  // monitor keeps other threads from changing the links during the read.
  const bool queued = event->m_next != event;
  queue->ExitMonitor();
  return queued;
}

// Carries the wanted queue into the window enumeration and the match back out through its single
// LPARAM.
struct WindowSearch {
  qvNativeEventQueue* queue;
  HWND found;
};

BOOL CALLBACK MatchEventWindow(HWND window, LPARAM arg) {
  auto* search = reinterpret_cast<WindowSearch*>(arg);
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  // The class name alone is not enough, since a thread can own several queues with one window
  // each; the property ties a window to its queue. Returning FALSE ends the enumeration at the
  // match.
  if (lstrcmpA(name, "CORIX:EventWindow") == 0 && GetPropA(window, "CORIX_EventQueue") == search->queue) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The hidden window of `queue` among the calling thread's windows.
HWND EventWindowOf(qvNativeEventQueue* queue) {
  // Stays null when nothing matches. Only the calling thread's windows are searched, so a test
  // must call this on the thread that owns the queue.
  WindowSearch search{queue, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchEventWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class EventQueues : public ::testing::Test {
 protected:
  // Each step needs the one before it: the framework gives the service manager, that gives the
  // queue service, and that gives the main thread's queue. An ASSERT ends the set-up at the first
  // failure.
  void SetUp() override {
    ASSERT_EQ(KEL_Init(m_services.Receive(), nullptr, nullptr, nullptr, 0), KEL_OK);
    ASSERT_EQ(m_services->GetServiceByContractID(KEL_EVENT_QUEUE_SERVICE_CONTRACTID, qvIEventQueueService::kIID,
                                                 m_queues.ReceiveVoid()),
              KEL_OK);
    ASSERT_EQ(m_queues->GetQueueForThread(KEL_EVENT_QUEUE_MAIN_THREAD, m_main.Receive()), KEL_OK);
  }
  void TearDown() override {
    // The queue and its service are released before the framework that made them shuts down. The
    // check covers a failed start, and Detach leaves the member empty so that its destructor does
    // not release the manager again.
    m_main.Reset();
    m_queues.Reset();
    if (m_services) KEL_Shutdown(m_services.Detach());
  }

  // A second native queue of the calling thread, outside the service's
  // table. Tests stop it when they are done with it, so that it ends.
  kelcore::InterfacePtr<qvIEventQueue> NewNativeQueue() {
    // Created through the component manager and not the queue service, so the thread's current
    // queue stays the main one. Init(true) asks for a native queue, which gets a hidden window on
    // the calling thread.
    kelcore::InterfacePtr<qvIComponentManager> components;
    EXPECT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
    kelcore::InterfacePtr<qvIEventQueue> queue;
    EXPECT_EQ(components->CreateInstanceByContractID(KEL_EVENT_QUEUE_CONTRACTID, nullptr, qvIEventQueue::kIID,
                                                     queue.ReceiveVoid()),
              KEL_OK);
    EXPECT_EQ(queue->Init(true), KEL_OK);
    return queue;
  }

  // Every test's own thread waits in queue code: a hang ends the test.
  loops::Watchdog m_watchdog{30000, "an event queue test hangs"};
  kelcore::InterfacePtr<qvIServiceManager> m_services;
  kelcore::InterfacePtr<qvIEventQueueService> m_queues;
  kelcore::InterfacePtr<qvIEventQueue> m_main;
};

}  // namespace

// Follows one event from a worker's post, through the message waiting at the hidden window, to its
// handler in an ordinary message loop.
TEST_F(EventQueues, AWorkersEventRunsOnceOnTheMainThreadInsideAPlainMessageLoop) {
  qvNativeEventQueue* native = nullptr;
  ASSERT_EQ(m_main->GetNativeQueue(&native), KEL_OK);
  HWND window = EventWindowOf(native);
  ASSERT_NE(window, nullptr) << "the hidden window belongs to the main thread";
  char title[64] = {};
  GetWindowTextA(window, title, sizeof(title));
  EXPECT_STREQ(title, "CORIX:EventReceiver");
  EXPECT_FALSE(IsWindowVisible(window));

  TestEvent event;
  // Quitting from the handler is what lets the loop end early; without a wake-up it would run into
  // its 5000 ms limit.
  event.onHandle = [](TestEvent*) { PostQuitMessage(0); };
  loops::Worker worker([&] { EXPECT_EQ(m_main->PostEvent(&event.event), KEL_OK); });
  ASSERT_TRUE(worker.Finish(5000));
  // Another thread only posts the registered message: no timer of its own.
  MSG peeked;
  // The range holds just the registered message, and PM_NOREMOVE leaves it in place, because the
  // loop below still needs it as its wake-up.
  EXPECT_TRUE(PeekMessageA(&peeked, window, RegisterWindowMessageA("CORIX_PostEvent"),
                           RegisterWindowMessageA("CORIX_PostEvent"), PM_NOREMOVE));
  EXPECT_EQ(event.handled, 0) << "nothing runs before the loop does";

  ASSERT_TRUE(loops::RunMessageLoop(5000)) << "the loop was not woken";
  // Pumps a little longer after the handler ran, so that a second delivery of the same event would
  // show in the counts.
  testsupport::PumpFor(100);
  EXPECT_EQ(event.handled, 1);
  EXPECT_EQ(event.destroyed, 1);
  EXPECT_EQ(event.handlerThread, GetCurrentThreadId());
}

// The poster and the handler share a thread here, so the post has to leave a wake-up behind for a
// loop that has not started yet.
TEST_F(EventQueues, OnTheOwningThreadPostsWakeTheLoopToo) {
  TestEvent event;
  event.onHandle = [](TestEvent*) { PostQuitMessage(0); };
  ASSERT_EQ(m_main->PostEvent(&event.event), KEL_OK);
  ASSERT_TRUE(loops::RunMessageLoop(5000));
  EXPECT_EQ(event.handled, 1);
}

TEST_F(EventQueues, ASynchronousPostRunsAtOnceOnTheOwnerAndWaitsElsewhere) {
  TestEvent here;
  here.result = &here;
  void* result = nullptr;
  // The owner cannot wait for itself, since no other thread would handle the event, so the handler
  // runs inside the call.
  ASSERT_EQ(m_main->PostEventAndWait(&here.event, &result), KEL_OK);
  EXPECT_EQ(here.handled, 1) << "handled before the call returned";
  EXPECT_EQ(here.destroyed, 1);
  EXPECT_EQ(result, &here);

  TestEvent there;
  there.result = &there;
  void* seen = nullptr;
  // The worker stays blocked in the post until this thread handles the event, which happens during
  // Finish; the thread ID checked below confirms where it ran.
  loops::Worker worker([&] { EXPECT_EQ(m_main->PostEventAndWait(&there.event, &seen), KEL_OK); });
  ASSERT_TRUE(worker.Finish(5000, true)) << "the poster was never released";
  EXPECT_EQ(seen, &there) << "the handler's result reaches the poster";
  EXPECT_EQ(there.handlerThread, GetCurrentThreadId());
  EXPECT_EQ(there.destroyed, 1);
}

// A round covers the events queued when it starts. The first handler posts a second event and
// tries a nested round; the second event must still be pending after the outer round and run in
// the next one.
TEST_F(EventQueues, EventsPostedWhileARoundRunsWaitForTheNextRound) {
  struct Poster {
    TestEvent first, second;
    qvIEventQueue* queue;
  } poster;
  poster.queue = m_main.Get();
  // The handler cannot capture the local struct, so it reaches the queue and the second event
  // through this pointer.
  poster.first.context = &poster;
  poster.first.onHandle = [](TestEvent* e) {
    auto* p = static_cast<Poster*>(e->context);
    p->queue->PostEvent(&p->second.event);
    p->queue->ProcessPendingEvents();  // nested: handles nothing
  };
  ASSERT_EQ(m_main->PostEvent(&poster.first.event), KEL_OK);
  ASSERT_EQ(m_main->ProcessPendingEvents(), KEL_OK);
  EXPECT_EQ(poster.first.handled, 1);
  EXPECT_EQ(poster.second.handled, 0);
  bool pending = false;
  EXPECT_EQ(m_main->HasPendingEvents(&pending), KEL_OK);
  EXPECT_TRUE(pending);
  ASSERT_EQ(m_main->ProcessPendingEvents(), KEL_OK);
  EXPECT_EQ(poster.second.handled, 1);

  // Processing from a thread that does not own the queue is refused, which keeps handlers on the
  // owner's thread.
  loops::Worker worker([&] { EXPECT_EQ(m_main->ProcessPendingEvents(), KEL_E_FAIL) << "owner only"; });
  EXPECT_TRUE(worker.Finish(5000));
}

TEST_F(EventQueues, RevokingReleasesAWaitingPosterWithANullResult) {
  int owner = 0;
  // Two events carry the address of owner as their tag and the third has none, so one call has to
  // remove the first kind and leave the other.
  TestEvent waited(&owner), kept, revoked(&owner);
  waited.result = &waited;
  // Starts as a non-null value, so the null checked later must have been written by the call; rv
  // likewise starts as a failure.
  void* seen = &seen;
  qvresult rv = KEL_E_UNEXPECTED;
  ASSERT_EQ(m_main->PostEvent(&kept.event), KEL_OK);
  ASSERT_EQ(m_main->PostEvent(&revoked.event), KEL_OK);
  loops::Worker worker([&] { rv = m_main->PostEventAndWait(&waited.event, &seen); });
  // Until the poster's event is queued behind the other two (without
  // pumping, which would handle them).
  for (int i = 0; i < 500 && !IsQueued(m_main.Get(), &waited.event); ++i) Sleep(10);
  ASSERT_TRUE(IsQueued(m_main.Get(), &waited.event));
  ASSERT_EQ(m_main->RevokeEvents(&owner), KEL_OK);
  ASSERT_TRUE(worker.Finish(5000)) << "the revoked poster still waits";
  // To the poster a revoked event counts as a success with a null result, so the result code alone
  // does not tell whether the handler ran.
  EXPECT_EQ(rv, KEL_OK);
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(waited.handled, 0);
  EXPECT_EQ(revoked.handled, 0);
  // Revoking still calls the destroy callback, so an event that frees itself there is not leaked
  // even though it was never handled.
  EXPECT_EQ(revoked.destroyed, 1);
  ASSERT_EQ(m_main->ProcessPendingEvents(), KEL_OK);
  EXPECT_EQ(kept.handled, 1) << "events of other owners stay";
}

// Follows a queue through its life on the thread's stack of queues: current while pushed, drained
// when popped, and afterwards a forwarder to the queue below it.
TEST_F(EventQueues, PushedQueuesTakePostsUntilTheyArePoppedThenTheirElderDoes) {
  kelcore::InterfacePtr<qvIEventQueue> pushed;
  ASSERT_EQ(m_queues->PushQueue(pushed.Receive()), KEL_OK);
  bool native = false;
  EXPECT_EQ(pushed->IsNative(&native), KEL_OK);
  EXPECT_TRUE(native) << "like the youngest queue before it";
  kelcore::InterfacePtr<qvIEventQueue> current;
  ASSERT_EQ(m_queues->GetQueueForThread(KEL_EVENT_QUEUE_CURRENT_THREAD, current.Receive()), KEL_OK);
  EXPECT_EQ(current.Get(), pushed.Get());

  TestEvent early, late;
  ASSERT_EQ(pushed->PostEvent(&early.event), KEL_OK);
  ASSERT_EQ(m_queues->PopQueue(pushed.Get()), KEL_OK);
  EXPECT_EQ(early.handled, 1) << "popping drains the queue";
  // The popped queue still accepts the call because the test holds a reference and an elder
  // exists; the event goes into the main queue and runs in that queue's round.
  ASSERT_EQ(pushed->PostEvent(&late.event), KEL_OK);
  bool pending = false;
  EXPECT_EQ(m_main->HasPendingEvents(&pending), KEL_OK);
  EXPECT_TRUE(pending) << "forwarded to the elder";
  ASSERT_EQ(m_main->ProcessPendingEvents(), KEL_OK);
  EXPECT_EQ(late.handled, 1);
  ASSERT_EQ(m_queues->GetQueueForThread(KEL_EVENT_QUEUE_CURRENT_THREAD, current.Receive()), KEL_OK);
  EXPECT_EQ(current.Get(), m_main.Get());

  // A stopped queue without an elder refuses posts.
  kelcore::InterfacePtr<qvIEventQueue> alone = NewNativeQueue();
  ASSERT_EQ(alone->StopAcceptingEvents(), KEL_OK);
  TestEvent refused;
  // Unlike the popped queue above, this one has nowhere to forward to, so the caller gets a
  // failure and must dispose of the event itself.
  EXPECT_EQ(alone->PostEvent(&refused.event), KEL_E_FAIL);
  EXPECT_EQ(refused.destroyed, 0) << "a refused event stays its poster's";
}

TEST_F(EventQueues, LookupsByThread) {
  kelcore::InterfacePtr<qvIEventQueue> queue;
  EXPECT_EQ(m_queues->GetQueueForThread(KEL_EVENT_QUEUE_CURRENT_THREAD, nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_queues->GetWellKnownQueue(1, queue.Receive()), KEL_OK);
  EXPECT_EQ(queue.Get(), m_main.Get());
  // The value 2 is outside the accepted range and gives an argument error, whereas 0 on a thread
  // without a queue, tried in the worker below, gives a plain failure.
  EXPECT_EQ(m_queues->GetWellKnownQueue(2, queue.Receive()), KEL_E_INVALIDARG);
  // The pointer value 1 is a marker and not an address; it resolves to the main queue and must
  // never be dereferenced.
  EXPECT_EQ(m_queues->ResolveQueue(reinterpret_cast<qvIEventQueue*>(1), queue.Receive()), KEL_OK);
  EXPECT_EQ(queue.Get(), m_main.Get());
  EXPECT_EQ(m_main->GetSelectDescriptor(), -1);

  loops::Worker worker([&] {
    kelcore::InterfacePtr<qvIEventQueue> none;
    EXPECT_EQ(m_queues->GetQueueForThread(KEL_EVENT_QUEUE_CURRENT_THREAD, none.Receive()), KEL_E_NOT_AVAILABLE);
    EXPECT_EQ(m_queues->GetWellKnownQueue(0, none.Receive()), KEL_E_FAIL);
    // A monitored queue of its own: it waits on the queue's monitor.
    ASSERT_EQ(m_queues->CreateMonitoredQueue(), KEL_OK);
    kelcore::InterfacePtr<qvIEventQueue> own;
    ASSERT_EQ(m_queues->GetQueueForThread(KEL_EVENT_QUEUE_CURRENT_THREAD, own.Receive()), KEL_OK);
    // Both flags start as the opposite of what is expected, so a call that writes nothing fails
    // the checks.
    bool native = true, here = false;
    own->IsNative(&native);
    own->IsOnCurrentThread(&here);
    EXPECT_FALSE(native);
    EXPECT_TRUE(here);
    EXPECT_EQ(m_queues->DestroyQueue(), KEL_OK);
    // The worker still holds a reference in own, so this shows that destroying removes the queue
    // from the lookup, whether or not the object is still alive.
    EXPECT_EQ(m_queues->GetQueueForThread(KEL_EVENT_QUEUE_CURRENT_THREAD, none.Receive()), KEL_E_NOT_AVAILABLE);
  });
  EXPECT_TRUE(worker.Finish(5000));
}

TEST_F(EventQueues, ANativeQueueIsMadeOnlyOnItsOwnThread) {
  // Taken here because the same call inside the worker would return the worker's own thread.
  KEL_RuntimeThread* mainThread = KEL_GetCurrentThread();
  loops::Worker worker([&] {
    // Its window would belong to this thread, not to the main thread.
    EXPECT_EQ(m_queues->EnsureQueue(mainThread, true), KEL_OK) << "the main thread has its queue already";
    kelcore::InterfacePtr<qvIComponentManager> components;
    ASSERT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
    kelcore::InterfacePtr<qvIEventQueue> queue;
    ASSERT_EQ(components->CreateInstanceByContractID(KEL_EVENT_QUEUE_CONTRACTID, nullptr, qvIEventQueue::kIID,
                                                     queue.ReceiveVoid()),
              KEL_OK);
    EXPECT_EQ(queue->InitForThread(mainThread, true), KEL_E_FAIL);
    // The same object is initialised again after the refusal, so a failed attempt must leave it
    // usable. A monitored queue needs no window, hence no particular thread to create it.
    EXPECT_EQ(queue->InitForThread(mainThread, false), KEL_OK) << "a monitored one may be";
  });
  EXPECT_TRUE(worker.Finish(5000));
}

TEST_F(EventQueues, AWakeUpMessageIsTrustedOnlyThroughTheWindowProperty) {
  qvNativeEventQueue* native = nullptr;
  ASSERT_EQ(m_main->GetNativeQueue(&native), KEL_OK);
  HWND window = EventWindowOf(native);
  ASSERT_NE(window, nullptr);
  // Registering the same string gives the same message number throughout the session, so this
  // matches the number the queue posts.
  const UINT postEvent = RegisterWindowMessageA("CORIX_PostEvent");
  TestEvent event;
  ASSERT_EQ(m_main->PostEvent(&event.event), KEL_OK);
  // A message that names some other address (another process's, a freed
  // queue's) still handles this window's own queue.
  EXPECT_EQ(SendMessageA(window, postEvent, 0, 0x5A5A5A50), 1);
  EXPECT_EQ(event.handled, 1);

  // A window whose queue is gone ignores the message.
  kelcore::InterfacePtr<qvIEventQueue> other = NewNativeQueue();
  ASSERT_EQ(other->GetNativeQueue(&native), KEL_OK);
  HWND otherWindow = EventWindowOf(native);
  ASSERT_NE(otherWindow, nullptr);
  // Stands for a queue that has gone away. The message then carries the queue's real address and
  // is still ignored, so the window property alone decides.
  RemovePropA(otherWindow, "CORIX_EventQueue");
  EXPECT_EQ(SendMessageA(otherWindow, postEvent, 0, reinterpret_cast<LPARAM>(native)), 0);
  // Put back so that the queue can find its window again when it is stopped and closes.
  SetPropA(otherWindow, "CORIX_EventQueue", native);
  other->StopAcceptingEvents();
}

TEST_F(EventQueues, AQueueReleasedOnAnotherThreadClosesItsWindowOnItsOwnThread) {
  kelcore::InterfacePtr<qvIEventQueue> queue = NewNativeQueue();
  qvNativeEventQueue* native = nullptr;
  ASSERT_EQ(queue->GetNativeQueue(&native), KEL_OK);
  HWND window = EventWindowOf(native);
  ASSERT_NE(window, nullptr);
  TestEvent event;
  // Detach hands the reference over to the raw pointer, so the worker's Release is the one that
  // destroys the queue.
  qvIEventQueue* last = queue.Detach();
  ASSERT_EQ(last->StopAcceptingEvents(), KEL_OK);  // no longer held by itself once drained
  loops::Worker worker([&] {
    EXPECT_EQ(last->PostEvent(&event.event), KEL_E_FAIL);
    last->Release();  // the last reference, off the window's thread
  });
  // The main thread does not pump meanwhile: a blocking close would hang here.
  ASSERT_TRUE(worker.Finish(5000)) << "destroying the queue waited for the main thread";
  // Windows lets only the creating thread destroy a window, so the worker can do no more than ask
  // for it; the window remains until this thread pumps messages.
  EXPECT_TRUE(IsWindow(window)) << "closed by its own thread, later";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !IsWindow(window); }, 5000));
}

TEST_F(EventQueues, APostWhoseWakeUpFailsIsRefusedAndNobodyWaits) {
  kelcore::InterfacePtr<qvIEventQueue> queue = NewNativeQueue();
  qvNativeEventQueue* native = nullptr;
  ASSERT_EQ(queue->GetNativeQueue(&native), KEL_OK);
  HWND window = EventWindowOf(native);
  ASSERT_NE(window, nullptr);
  // With the window gone, the wake-up message cannot be posted, while the queue itself still
  // believes it is open.
  ASSERT_TRUE(DestroyWindow(window));  // nothing can wake the owner now

  TestEvent plain, waited;
  void* seen = &seen;
  qvresult rv = KEL_OK;
  loops::Worker worker([&] {
    // Accepting the event would leave it in a queue that nobody is going to process, so the post
    // has to report the failure.
    EXPECT_EQ(queue->PostEvent(&plain.event), KEL_E_FAIL);
    rv = queue->PostEventAndWait(&waited.event, &seen);
  });
  ASSERT_TRUE(worker.Finish(5000)) << "a synchronous post that could not wake the owner waited";
  EXPECT_TRUE(KEL_FAILED(rv));
  // The pointer started out non-null, so a failed synchronous post clears the caller's result as
  // well as returning an error.
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(plain.destroyed + waited.destroyed, 0) << "refused events stay their posters'";
  bool pending = true;
  queue->IsEventAvailable(&pending);
  // The refused events must be taken out of the queue again: they are local variables, and a link
  // left behind would dangle after the test.
  EXPECT_FALSE(pending);
  // Needed even though the window is gone, because a queue that was not stopped keeps itself
  // alive.
  queue->StopAcceptingEvents();
}

TEST_F(EventQueues, NativeQueuesAreAnnouncedToObservers) {
  // Keeps the topics in order of arrival, so one comparison checks both which notices came and
  // their sequence.
  struct Recorder final : qvIObserver {
    std::vector<std::string> topics;
    // Compared by address only; no reference is taken.
    qvIBase* subject = nullptr;
    KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
      *out = (iid == qvIObserver::kIID || iid == qvIBase::kIID) ? this : nullptr;
      return *out ? KEL_OK : KEL_E_NOINTERFACE;
    }
    // The recorder is a local variable, so its counts are constant and it must be removed from the
    // observer service before the test ends.
    KEL_METHOD_(uint32) AddRef() override { return 1; }
    KEL_METHOD_(uint32) Release() override { return 1; }
    KEL_METHOD Observe(qvIBase* s, const char* topic, const char16*) override {
      topics.push_back(topic);
      subject = s;
      return KEL_OK;
    }
  } recorder;
  kelcore::InterfacePtr<qvIObserverService> observers;
  ASSERT_EQ(m_services->GetServiceByContractID(KEL_OBSERVER_SERVICE_CONTRACTID, qvIObserverService::kIID,
                                               observers.ReceiveVoid()),
            KEL_OK);
  observers->AddObserver(&recorder, KEL_EVENT_QUEUE_ACTIVATED_TOPIC, false);
  observers->AddObserver(&recorder, KEL_EVENT_QUEUE_DESTROYED_TOPIC, false);

  // Initialising the queue sends the activation notice, so the observers have to be added before
  // it.
  kelcore::InterfacePtr<qvIEventQueue> queue = NewNativeQueue();
  EXPECT_EQ(recorder.topics, (std::vector<std::string>{KEL_EVENT_QUEUE_ACTIVATED_TOPIC}));
  TestEvent event;
  ASSERT_EQ(queue->PostEvent(&event.event), KEL_OK);
  // Stopping refuses new posts but keeps the waiting event. The destroyed notice comes once the
  // round below has emptied the queue, while the object itself is still referenced here.
  ASSERT_EQ(queue->StopAcceptingEvents(), KEL_OK);
  EXPECT_EQ(recorder.topics.size(), 1u) << "not finished while an event waits";
  ASSERT_EQ(queue->ProcessPendingEvents(), KEL_OK);
  EXPECT_EQ(event.handled, 1);
  EXPECT_EQ(recorder.topics,
            (std::vector<std::string>{KEL_EVENT_QUEUE_ACTIVATED_TOPIC, KEL_EVENT_QUEUE_DESTROYED_TOPIC}));
  // The notice passes the queue as qvIBase, so the expected address is reached by the same
  // conversion from the queue interface.
  qvIEventQueue* asQueue = queue.Get();
  EXPECT_EQ(recorder.subject, static_cast<qvIBase*>(asQueue));
  observers->RemoveObserver(&recorder, KEL_EVENT_QUEUE_ACTIVATED_TOPIC);
  observers->RemoveObserver(&recorder, KEL_EVENT_QUEUE_DESTROYED_TOPIC);
}
