// The record under an event queue: what becomes of waiting posters when it
// is destroyed, whose thread may own a native one, and how its owner is
// woken.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "events/native_event_queue.h"
#include "events/wake_up_policy.h"
#include "message_loop.h"

namespace {

struct WaitedEvent {
  qvEvent event;
  std::atomic<int> handled{0};
  std::atomic<int> destroyed{0};
  WaitedEvent() { kelcore::InitEvent(&event, this, &Handle, &Destroy); }
  static void* __cdecl Handle(qvEvent* e) {
    ++reinterpret_cast<WaitedEvent*>(e)->handled;
    return e;
  }
  static void __cdecl Destroy(qvEvent* e) { ++reinterpret_cast<WaitedEvent*>(e)->destroyed; }
};

bool IsQueued(qvNativeEventQueue* queue, qvEvent* event) {
  KEL_MonitorEnter(queue->m_monitor);
  const bool queued = event->m_next != event;
  KEL_MonitorExit(queue->m_monitor);
  return queued;
}

class FixedQueue final : public kelcore::MessageQueueProbe {
 public:
  explicit FixedQueue(uint32 kinds) : m_kinds(kinds) {}
  uint32 QueuedKinds() override {
    ++m_reads;
    return m_kinds;
  }
  bool CursorPosition(int32* x, int32* y) override {
    *x = *y = 0;
    return true;
  }
  int m_reads = 0;

 private:
  uint32 m_kinds;
};

}  // namespace

TEST(NativeEventQueue, DestroyingItReleasesWaitingPostersWithANullResult) {
  for (int32 type : {kelcore::kMonitoredEventQueue, kelcore::kNativeEventQueue}) {
    SCOPED_TRACE(type);
    qvNativeEventQueue* queue = kelcore::CreateNativeEventQueue(type, KEL_GetCurrentThread());
    ASSERT_NE(queue, nullptr);
    WaitedEvent waited;
    void* result = &result;
    qvresult rv = KEL_E_UNEXPECTED;
    loops::Worker worker([&] { rv = kelcore::PostNativeEventAndWait(queue, &waited.event, &result); });
    // Without pumping: the window's message must not handle the event.
    for (int i = 0; i < 500 && !IsQueued(queue, &waited.event); ++i) Sleep(10);
    ASSERT_TRUE(IsQueued(queue, &waited.event));
    kelcore::DestroyNativeEventQueue(queue);
    ASSERT_TRUE(worker.Finish(5000)) << "the poster waits on a destroyed queue";
    EXPECT_EQ(rv, KEL_OK);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(waited.handled, 0);
    EXPECT_EQ(waited.destroyed, 1) << "the released poster destroys its event";
  }
}

TEST(NativeEventQueue, AWindowedQueueBelongsToTheThreadThatMakesIt) {
  KEL_RuntimeThread* here = KEL_GetCurrentThread();
  loops::Worker worker([here] {
    EXPECT_EQ(kelcore::CreateNativeEventQueue(kelcore::kNativeEventQueue, here), nullptr);
    qvNativeEventQueue* monitored = kelcore::CreateNativeEventQueue(kelcore::kMonitoredEventQueue, here);
    EXPECT_NE(monitored, nullptr);
    kelcore::DestroyNativeEventQueue(monitored);
  });
  EXPECT_TRUE(worker.Finish(5000));
  EXPECT_EQ(kelcore::CreateNativeEventQueue(3, here), nullptr);
}

TEST(WakeUpPolicy, TheZeroDelayTimerIsTheRuleWhileTheClockRuns) {
  kelcore::WakeUpPolicy policy;
  FixedQueue busy(0x85 | 0x20);
  EXPECT_EQ(policy.Choose(1, busy), kelcore::WakeUpPolicy::kTimer);
  EXPECT_EQ(policy.Choose(123456, busy), kelcore::WakeUpPolicy::kTimer);
  EXPECT_EQ(busy.m_reads, 0) << "the message queue is not read when the timer is chosen at once";
  // At the clock's zero the starvation check does not apply: input and
  // paints are read, and a fresh condition does not count as waiting long.
  FixedQueue idle(0);
  EXPECT_EQ(policy.Choose(0, idle), kelcore::WakeUpPolicy::kMessage);
  EXPECT_EQ(policy.Choose(0, busy), kelcore::WakeUpPolicy::kMessage);
  EXPECT_EQ(idle.m_reads + busy.m_reads, 2);
}
