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
  WaitedEvent() { kel::InitEvent(&event, this, &Handle, &Destroy); }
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

class FixedQueue final : public kel::MessageQueueProbe {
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
  for (int32 type : {kel::kMonitoredEventQueue, kel::kNativeEventQueue}) {
    SCOPED_TRACE(type);
    qvNativeEventQueue* queue = kel::CreateNativeEventQueue(type, KEL_GetCurrentThread());
    ASSERT_NE(queue, nullptr);
    WaitedEvent waited;
    void* result = &result;
    qvresult rv = KEL_E_UNEXPECTED;
    loops::Worker worker([&] { rv = kel::PostNativeEventAndWait(queue, &waited.event, &result); });
    // Without pumping: the window's message must not handle the event.
    for (int i = 0; i < 500 && !IsQueued(queue, &waited.event); ++i) Sleep(10);
    ASSERT_TRUE(IsQueued(queue, &waited.event));
    kel::DestroyNativeEventQueue(queue);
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
    EXPECT_EQ(kel::CreateNativeEventQueue(kel::kNativeEventQueue, here), nullptr);
    qvNativeEventQueue* monitored = kel::CreateNativeEventQueue(kel::kMonitoredEventQueue, here);
    EXPECT_NE(monitored, nullptr);
    kel::DestroyNativeEventQueue(monitored);
  });
  EXPECT_TRUE(worker.Finish(5000));
  EXPECT_EQ(kel::CreateNativeEventQueue(3, here), nullptr);
}

TEST(WakeUpPolicy, TheZeroDelayTimerIsTheRuleWhileTheClockRuns) {
  kel::WakeUpPolicy policy;
  FixedQueue busy(0x85 | 0x20);
  EXPECT_EQ(policy.Choose(1, busy), kel::WakeUpPolicy::kTimer);
  EXPECT_EQ(policy.Choose(123456, busy), kel::WakeUpPolicy::kTimer);
  EXPECT_EQ(busy.m_reads, 0) << "the message queue is not read when the timer is chosen at once";
  // At the clock's zero the starvation check does not apply: input and
  // paints are read, and a fresh condition does not count as waiting long.
  FixedQueue idle(0);
  EXPECT_EQ(policy.Choose(0, idle), kel::WakeUpPolicy::kMessage);
  EXPECT_EQ(policy.Choose(0, busy), kel::WakeUpPolicy::kMessage);
  EXPECT_EQ(idle.m_reads + busy.m_reads, 2);
}
