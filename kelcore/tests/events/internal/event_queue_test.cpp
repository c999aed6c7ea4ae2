/*
 * Drives event queues with events that record their own handling in a shared log and their own
 * destruction in a flag, so order and cleanup can be checked apart. The first test posts from a
 * worker and processes on the owning thread in rounds, including an event posted and a nested call
 * made during a round. The second takes the main-thread queue through its states: no main thread,
 * a main thread without a queue, a working queue, and a destroyed one. Its steps depend on that
 * order, since the recorded main thread and its queue outlast a single call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "threads/test_runnable.h"
#include "events/main_event_queue.h"
#include "events/native_event_queue.h"
#include "threads/thread_object.h"

namespace {

// An event that appends its name to a list when handled and marks itself
// destroyed; it can post a follow-up or re-enter processing while it runs.
struct NamedEvent {
  // Must stay the first member: Handle and Destroy cast the qvEvent pointer straight back to
  // NamedEvent.
  qvEvent event;
  const char* name;
  std::vector<std::string>* log;
  qvNativeEventQueue* queue = nullptr;
  NamedEvent* follow = nullptr;  // posted from the handler
  bool reenter = false;          // processes the queue from the handler
  bool destroyed = false;

  NamedEvent(const char* n, std::vector<std::string>* l) : name(n), log(l) {
    kel::InitEvent(&event, this, &Handle, &Destroy);
  }
  static void* __cdecl Handle(qvEvent* e) {
    auto* self = reinterpret_cast<NamedEvent*>(e);
    self->log->push_back(self->name);
    if (self->follow) kel::PostNativeEvent(self->queue, &self->follow->event);
    if (self->reenter) kel::ProcessPendingNativeEvents(self->queue);
    return nullptr;
  }
  // Sets a flag and frees nothing, because the events live on the test's stack and the checks read
  // them afterwards.
  static void __cdecl Destroy(qvEvent* e) { reinterpret_cast<NamedEvent*>(e)->destroyed = true; }
};

}  // namespace

TEST(NativeEventQueue, EventsPostedElsewhereAreHandledInOrderByRound) {
  qvNativeEventQueue* queue =
      kel::CreateNativeEventQueue(kel::kMonitoredEventQueue, KEL_GetCurrentThread());
  ASSERT_NE(queue, nullptr);
  std::vector<std::string> log;
  NamedEvent a("a", &log), b("b", &log), c("c", &log), later("later", &log);
  b.queue = queue;
  b.follow = &later;
  c.queue = queue;
  c.reenter = true;  // a nested call handles nothing

  // The checks below need all three posts finished by the time OnWorker returns.
  OnWorker([&] {
    for (NamedEvent* e : {&a, &b, &c}) EXPECT_EQ(kel::PostNativeEvent(queue, &e->event), 0);
  });
  EXPECT_TRUE(kel::HasPendingNativeEvents(queue));
  kel::ProcessPendingNativeEvents(queue);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(a.destroyed && b.destroyed && c.destroyed);
  EXPECT_FALSE(later.destroyed) << "posted while processing: left for the next round";

  // The event b posted now gets its turn, and the log grows to a, b, c, later.
  kel::ProcessPendingNativeEvents(queue);
  EXPECT_EQ(log.back(), "later");
  EXPECT_FALSE(kel::HasPendingNativeEvents(queue));

  NamedEvent left("left", &log);
  kel::PostNativeEvent(queue, &left.event);
  kel::DestroyNativeEventQueue(queue);
  EXPECT_TRUE(left.destroyed);
  EXPECT_EQ(log.back(), "later") << "destroying a queue does not handle its events";
}

TEST(MainThreadEventQueue, BelongsToTheMainThread) {
  std::vector<std::string> log;
  // One event serves the whole test: the refused post leaves it free to be posted again by the
  // worker.
  NamedEvent e("e", &log);
  EXPECT_EQ(kel::CreateMainThreadEventQueue(), KEL_E_FAIL) << "no main thread recorded";
  EXPECT_EQ(kel::PostMainThreadEvent(&e.event), KEL_E_NOT_AVAILABLE);

  ASSERT_EQ(KEL_SetMainThread(), 0);
  OnWorker([] { EXPECT_EQ(kel::CreateMainThreadEventQueue(), KEL_E_FAIL); });
  // Being on the main thread is not enough; without a queue the call reports not available.
  EXPECT_EQ(kel::ProcessMainThreadEvents(), KEL_E_NOT_AVAILABLE);
  ASSERT_EQ(kel::CreateMainThreadEventQueue(), 0);
  // A repeated creation succeeds while the queue exists.
  EXPECT_EQ(kel::CreateMainThreadEventQueue(), 0);

  // Posting works from another thread, but processing there fails and leaves the event pending for
  // the main thread.
  OnWorker([&] {
    EXPECT_EQ(kel::PostMainThreadEvent(&e.event), 0);
    EXPECT_EQ(kel::ProcessMainThreadEvents(), KEL_E_FAIL);
  });
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(kel::MainThreadHasPendingEvents());
  EXPECT_EQ(kel::ProcessMainThreadEvents(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"e"}));

  kel::DestroyMainThreadEventQueue();
  EXPECT_EQ(kel::PostMainThreadEvent(&e.event), KEL_E_NOT_AVAILABLE);
  // Undoes KEL_SetMainThread, since this test's first check needs a process with no main thread
  // recorded.
  kel::ReleaseMainThread();
}
