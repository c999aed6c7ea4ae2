// The process's timer thread: made at start-up, started by the first armed
// timer, stopped at shutdown. It keeps every armed timer in a list sorted by
// due time, sleeps until the first is due and posts its event to the event
// queue of the timer's thread. One lock guards the list, the timers'
// scheduling fields and the lateness statistics; no callback and no release
// of a timer runs under it.
#pragma once

#include <vector>

#include "kel/event_queue.h"
#include "kel/interface_ptr.h"
#include "kel/observer.h"
#include "kel/thread.h"
#include "runtime/object_support.h"

namespace kelcore {

class qvTimer;

// True when `a` comes before `b` on the wrapping interval clock.
inline bool TimeBefore(KEL_Interval a, KEL_Interval b) { return static_cast<uint32>(a - b) > 0x80000000u; }

class qvTimerThread final : public qvIRunnable, public qvIObserver {
  KEL_DECL_ATOMIC_REFCOUNT(qvTimerThread)

 public:
  // With one reference; null when the lock or condition variable cannot be made.
  static qvTimerThread* Create();

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIRunnable>(this), Iface<qvIObserver>(this));
  }
  KEL_METHOD Run() override;
  // "sleep_notification" and "wake_notification".
  KEL_METHOD Observe(qvIBase* subject, const char* topic, const char16* data) override;

  // Starts the thread on first use; 0x80004005 when it is not running (its
  // start failed, or it was shut down).
  qvresult EnsureStarted();
  // Stops the thread, drops every listed timer and joins it; 0xC1F30001 when
  // it was never started.
  qvresult Shutdown();

  // Arming: out of the list, a new generation, the type and delay, back in.
  qvresult Arm(qvTimer* timer, uint32 delayMs, uint32 type);
  // Cancelled and out of the list.
  void Cancel(qvTimer* timer);
  // The count fell to 1: cancels the timer when the list holds that reference.
  void CancelIfOnlyListed(qvTimer* timer);
  void SetDelay(qvTimer* timer, uint32 delayMs);
  // After a callback: a slack timer still of `generation` and not cancelled
  // is armed again from now.
  void Rearm(qvTimer* timer, uint32 generation);
  // The event posted for the timer was handled or dropped (its reference is
  // given up by the caller).
  void EventDone(qvTimer* timer);
  // Before a callback: the lateness sample of a timer that fires now.
  void RecordFiring(qvTimer* timer);

  KEL_Mutex* Lock() const { return m_lock; }

  // For tests: the time-out adjustment in ticks.
  int32 Adjustment();

 private:
  qvTimerThread(KEL_Mutex* lock, KEL_CondVar* condVar) : m_lock(lock), m_condVar(condVar) {}
  ~qvTimerThread();

  // Under the lock.
  void SetDelayLocked(qvTimer* timer, uint32 delayMs, KEL_Interval now);
  qvresult InsertLocked(qvTimer* timer, KEL_Interval now);
  // Takes the timer out of the list; its reference becomes the caller's,
  // to drop once the lock is given up. Null when it was not listed.
  qvTimer* RemoveLocked(qvTimer* timer);
  void RecordLatenessLocked(KEL_Interval scheduled, uint32 delayMs);

  // Posts the timer's event; the reference the caller took goes to the event.
  void PostTimerEvent(qvTimer* timer, uint32 generation);

  qvIEventQueueService* m_service = nullptr;  // one reference
  int32 m_startBegun = 0;
  bool m_started = false;
  qvIThread* m_thread = nullptr;  // joinable
  KEL_Mutex* m_lock;
  KEL_CondVar* m_condVar;
  bool m_waiting = false;
  bool m_shutdown = false;
  bool m_sleeping = false;
  std::vector<qvTimer*> m_timers;  // sorted by due time, one reference each
  int32 m_samples[32] = {};
  uint32 m_sampleCount = 0;
  uint32 m_smallestDelayMs = 0;
  int32 m_adjustment = 0;
};

// The process's timer thread, with a new reference, or null.
InterfacePtr<qvTimerThread> CurrentTimerThread();
// Start-up makes it, shutdown stops and drops it.
qvresult CreateTimerThread();
void ShutdownTimerThread();

}  // namespace kelcore
