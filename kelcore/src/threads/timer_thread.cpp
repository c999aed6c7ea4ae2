// The timer thread: the sorted list of armed timers, its loop, the timer
// events it posts and the lateness statistics behind the time-out adjustment.
#include "threads/timer_thread.h"

#include <string.h>

#include <new>

#include "components/component_access.h"
#include "runtime/mutex_hold.h"
#include "runtime/spin_hold.h"
#include "threads/timer.h"

namespace kelcore {

namespace {

constexpr char kSleepTopic[] = "sleep_notification";
constexpr char kWakeTopic[] = "wake_notification";
constexpr int32 kMaxDistance = 0x7FFFFFFF;  // ticks: the wrap limit of due times

int32 g_timerThreadWord = 0;  // guards g_timerThread
qvTimerThread* g_timerThread = nullptr;
// One counter for every timer. Arm takes the next value and an event carries the value of its
// time, so a mismatch marks the event as stale.
int32 g_generation = 0;

// The event a timer posts to its thread; it holds the timer.
struct TimerEvent {
  // Must stay the first member: the two handlers below get a qvEvent pointer and cast it straight
  // to TimerEvent.
  qvEvent m_event;
  qvTimer* m_timer;
  uint32 m_generation;
};

void* __cdecl HandleTimerEvent(qvEvent* event) {
  auto* timerEvent = reinterpret_cast<TimerEvent*>(event);
  timerEvent->m_timer->HandleTimerEvent(timerEvent->m_generation);
  return nullptr;
}

// Ends the event's life, whether it was handled or refused by the queue. EventDone comes before
// the release because the event's reference may be the last one, and it may list the timer again.
void __cdecl DestroyTimerEvent(qvEvent* event) {
  auto* timerEvent = reinterpret_cast<TimerEvent*>(event);
  qvTimer* timer = timerEvent->m_timer;
  delete timerEvent;
  if (InterfacePtr<qvTimerThread> thread = CurrentTimerThread()) {
    thread->EventDone(timer);
  } else {
    timer->m_inFlight = false;
    timer->m_deferred = false;
  }
  timer->Release();
}

// Releases the timers taken out under the lock once it is given up.
class Released {
 public:
  Released() = default;
  // Works only when the object is declared before the MutexHold in the same scope: the hold is
  // then destroyed first, and the release runs unlocked.
  ~Released() {
    if (m_timer) m_timer->Release();
  }
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;
  void Set(qvTimer* timer) { m_timer = timer; }

 private:
  qvTimer* m_timer = nullptr;
};

}  // namespace

qvTimerThread* qvTimerThread::Create() {
  KEL_Mutex* lock = KEL_MutexCreate();
  KEL_CondVar* condVar = lock ? KEL_CondVarCreate(lock) : nullptr;
  qvTimerThread* thread = condVar ? new (std::nothrow) qvTimerThread(lock, condVar) : nullptr;
  if (!thread) {
    if (condVar) KEL_CondVarDestroy(condVar);
    if (lock) KEL_MutexDestroy(lock);
    return nullptr;
  }
  thread->AddRef();
  return thread;
}

qvTimerThread::~qvTimerThread() {
  for (qvTimer* timer : m_timers) timer->Release();  // none after a shutdown
  if (m_thread) m_thread->Release();
  if (m_service) m_service->Release();
  KEL_CondVarDestroy(m_condVar);
  KEL_MutexDestroy(m_lock);
}

// The first caller starts the thread and the others wait for the outcome. A failed start is final,
// since m_startBegun stays 1 and m_thread stays null. The lock is not held during the start, as
// Run needs it on the new thread.
qvresult qvTimerThread::EnsureStarted() {
  {
    MutexHold hold(m_lock);
    if (m_shutdown) return KEL_E_FAIL;
  }
  // KEL_AtomicSet gives back the earlier value, so just one caller sees 0.
  if (KEL_AtomicSet(&m_startBegun, 1) == 0) {
    InterfacePtr<qvIEventQueueService> service;
    GetServiceByContractID(KEL_EVENT_QUEUE_SERVICE_CONTRACTID, service.Receive());
    InterfacePtr<qvIObserverService> observers;
    GetServiceByContractID(KEL_OBSERVER_SERVICE_CONTRACTID, observers.Receive());
    qvIThread* thread = nullptr;
    if (KEL_FAILED(KEL_StartThread(&thread, this, 0, KEL_JOINABLE_THREAD, KEL_PRIORITY_NORMAL, KEL_GLOBAL_THREAD)))
      thread = nullptr;
    if (thread && observers) {
      observers->AddObserver(this, kSleepTopic, false);
      observers->AddObserver(this, kWakeTopic, false);
    }
    MutexHold hold(m_lock);
    // Stored before m_started is set, and InitWith arms only after this method succeeds, so
    // PostTimerEvent can read m_service without the lock.
    m_service = service.Detach();
    m_thread = thread;
    // Set also when the start failed, so that waiters learn it.
    m_started = true;
    KEL_CondVarNotifyAll(m_condVar);
  }
  MutexHold hold(m_lock);
  while (!m_started) KEL_CondVarWait(m_condVar, KEL_INTERVAL_NO_TIMEOUT);
  return m_thread && !m_shutdown ? KEL_OK : KEL_E_FAIL;
}

// m_shutdown makes InsertLocked refuse timers from here on, and makes EnsureStarted fail even when
// the thread was never started. A second call finds m_thread null and skips the join.
qvresult qvTimerThread::Shutdown() {
  std::vector<qvTimer*> listed;
  qvIThread* thread;
  {
    MutexHold hold(m_lock);
    if (!m_started) {
      m_shutdown = true;
      return KEL_E_NOT_INITIALIZED;
    }
    m_shutdown = true;
    KEL_CondVarNotifyAll(m_condVar);
    listed.swap(m_timers);
    for (qvTimer* timer : listed) timer->m_armed = false;
    thread = m_thread;
    m_thread = nullptr;
  }
  // Needs the lock free: a timer whose count falls to 1 calls CancelIfOnlyListed, which takes it.
  for (auto it = listed.rbegin(); it != listed.rend(); ++it) (*it)->Release();
  if (thread) {
    // Run must take the lock again to leave its loop, so joining under it would never end; nor may
    // the timer thread itself call this.
    thread->Join();
    thread->Release();
  }
  return KEL_OK;
}

// Holds the lock except while waiting, posting or releasing a timer. The list can change in each
// such gap, so the loop starts again from the front and keeps no iterator across one.
qvresult qvTimerThread::Run() {
  MutexHold hold(m_lock);
  while (!m_shutdown) {
    // Nothing is taken out while the system sleeps. The wake notification or a shutdown ends the
    // wait early.
    if (m_sleeping) {
      KEL_CondVarWait(m_condVar, KEL_MillisecondsToInterval(100));
      continue;
    }
    KEL_Interval now = KEL_IntervalNow();
    while (!m_shutdown && !m_timers.empty()) {
      qvTimer* timer = m_timers.front();
      // A negative adjustment takes timers out early to make up for the usual lateness: with due
      // 1000 and adjustment -15, the timer is taken from tick 985 on.
      if (TimeBefore(now, timer->m_due + m_adjustment)) break;
      m_timers.erase(m_timers.begin());
      timer->m_armed = false;  // the list's reference is this loop's now
      if (timer->m_inFlight) {
        // At most one event per timer: this one is listed again once the
        // event in flight has landed.
        timer->m_deferred = true;
        KEL_MutexUnlock(m_lock);
        timer->Release();
        KEL_MutexLock(m_lock);
      } else {
        timer->m_inFlight = true;
        // Copied under the lock, so a timer re-armed during the posting makes this event stale.
        const uint32 generation = timer->m_generation;
        if (timer->m_type == KEL_TIMER_REPEATING_PRECISE) {
          // The next period counts from the old due time, so lateness does not add up. In ticks,
          // due 1000 with a period of 50, taken out at 1003, gives 1003 + (-3 + 50) = 1050. The
          // new listing has its own reference; the old one goes to the event.
          SetDelayLocked(timer, timer->m_delayMs, now);
          InsertLocked(timer, now);
        }
        KEL_MutexUnlock(m_lock);
        PostTimerEvent(timer, generation);
        KEL_MutexLock(m_lock);
      }
      now = KEL_IntervalNow();
    }
    // A shutdown during one of the unlocked gaps has already sent its notification. Without this
    // test the thread would wait with no time-out on the emptied list, and Join would hang.
    if (m_shutdown) break;
    KEL_Interval timeout = KEL_INTERVAL_NO_TIMEOUT;
    if (!m_timers.empty()) {
      const KEL_Interval due = m_timers.front()->m_due + m_adjustment;
      now = KEL_IntervalNow();
      // Tested before subtracting, because a due time already past would wrap round to a huge
      // time-out.
      timeout = TimeBefore(now, due) ? due - now : 0;
    }
    // Tells InsertLocked that a notification is needed; while the loop is awake it looks at the
    // front again by itself.
    m_waiting = true;
    KEL_CondVarWait(m_condVar, timeout);
    m_waiting = false;
  }
  return KEL_OK;
}

// Called without the lock, since EventDone takes it. Each way out hands the reference on or drops
// it: to the queued event, through DestroyTimerEvent, or directly when no event could be made.
void qvTimerThread::PostTimerEvent(qvTimer* timer, uint32 generation) {
  auto* event = new (std::nothrow) TimerEvent;
  if (!event) {
    EventDone(timer);
    timer->Release();
    return;
  }
  qvInitEvent(&event->m_event, timer, HandleTimerEvent, DestroyTimerEvent);
  event->m_timer = timer;
  event->m_generation = generation;
  KEL_RuntimeThread* owner = nullptr;
  timer->m_owner->GetRuntimeThread(&owner);
  InterfacePtr<qvIEventQueue> queue;
  if (owner && m_service) m_service->GetQueueForThread(owner, queue.Receive());
  // Without a queue, or refused by it, the event is dropped.
  if (!queue || KEL_FAILED(queue->PostEvent(&event->m_event))) DestroyTimerEvent(&event->m_event);
}

qvresult qvTimerThread::Observe(qvIBase*, const char* topic, const char16*) {
  if (!topic) return KEL_OK;
  std::vector<qvTimer*> relisted;
  {
    MutexHold hold(m_lock);
    if (strcmp(topic, kSleepTopic) == 0) {
      m_sleeping = true;
    } else if (strcmp(topic, kWakeTopic) == 0) {
      // Every listed timer counts its own delay from now again.
      const KEL_Interval now = KEL_IntervalNow();
      relisted.swap(m_timers);
      for (qvTimer* timer : relisted) {
        // Cleared first, so a timer that cannot be inserted again is left marked as unlisted.
        timer->m_armed = false;
        // A precise timer counts from m_due, so without this it would go on from a time before the
        // sleep.
        timer->m_due = now;
        SetDelayLocked(timer, timer->m_delayMs, now);
        InsertLocked(timer, now);
      }
      // With the count at 0, no adjustment is made until 32 new samples have come in.
      m_adjustment = 0;
      m_sampleCount = 0;
      m_sleeping = false;
      KEL_CondVarNotifyAll(m_condVar);
    }
  }
  for (qvTimer* timer : relisted) timer->Release();  // the old list's references
  return KEL_OK;
}

// Clearing m_cancelled lets a cancelled timer run again, and the new generation makes events
// already posted stale. The type is set before the delay because SetDelayLocked chooses its base
// time by it.
qvresult qvTimerThread::Arm(qvTimer* timer, uint32 delayMs, uint32 type) {
  Released released;
  MutexHold hold(m_lock);
  if (timer->m_armed) released.Set(RemoveLocked(timer));
  timer->m_cancelled = false;
  timer->m_deferred = false;
  timer->m_generation = static_cast<uint32>(KEL_AtomicIncrement(&g_generation));
  timer->m_type = static_cast<uint8>(type);
  const KEL_Interval now = KEL_IntervalNow();
  SetDelayLocked(timer, delayMs, now);
  return InsertLocked(timer, now);
}

// Clearing m_deferred keeps EventDone from listing the timer again when an event in flight lands.
void qvTimerThread::Cancel(qvTimer* timer) {
  Released released;
  MutexHold hold(m_lock);
  timer->m_cancelled = true;
  timer->m_deferred = false;
  released.Set(RemoveLocked(timer));
}

void qvTimerThread::CancelIfOnlyListed(qvTimer* timer) {
  Released released;
  MutexHold hold(m_lock);
  // Release saw the count of 1 without the lock, and that reference may belong to an event or
  // another holder. Only an armed timer has one from the list.
  if (!timer->m_armed) return;
  timer->m_cancelled = true;
  timer->m_deferred = false;
  released.Set(RemoveLocked(timer));
}

void qvTimerThread::SetDelay(qvTimer* timer, uint32 delayMs) {
  Released released;
  MutexHold hold(m_lock);
  const KEL_Interval now = KEL_IntervalNow();
  // Makes the new delay of a precise timer count from now instead of from its earlier due time.
  if (timer->m_type == KEL_TIMER_REPEATING_PRECISE && timer->m_haveDue) timer->m_due = now;
  SetDelayLocked(timer, delayMs, now);
  if (timer->m_firing || !timer->m_armed) return;
  // Re-sorted: out and in again, the old reference dropped afterwards.
  released.Set(RemoveLocked(timer));
  InsertLocked(timer, now);
}

// Runs after the callback, so a 50-tick slack timer whose callback ends at 1020 is next due at
// 1070. A cancelled, already listed or re-initialised timer is left alone.
void qvTimerThread::Rearm(qvTimer* timer, uint32 generation) {
  MutexHold hold(m_lock);
  if (timer->m_type != KEL_TIMER_REPEATING_SLACK || timer->m_cancelled || timer->m_armed ||
      timer->m_generation != generation)
    return;
  const KEL_Interval now = KEL_IntervalNow();
  SetDelayLocked(timer, timer->m_delayMs, now);
  InsertLocked(timer, now);
}

void qvTimerThread::EventDone(qvTimer* timer) {
  MutexHold hold(m_lock);
  timer->m_inFlight = false;
  if (!timer->m_deferred) return;
  timer->m_deferred = false;
  // Inserted with m_due as it stands, so an overdue period is posted without a further delay. This
  // happens when a slack timer with delay 0 comes due again before its last event is destroyed.
  if (!timer->m_cancelled && !timer->m_armed) InsertLocked(timer, KEL_IntervalNow());
}

void qvTimerThread::RecordFiring(qvTimer* timer) {
  MutexHold hold(m_lock);
  KEL_Interval scheduled = timer->m_due;
  // Run has already moved a precise timer to its next period, so one delay is taken off: due 1050
  // with a period of 50 ticks gives 1000, the time that is firing now.
  if (timer->m_type == KEL_TIMER_REPEATING_PRECISE) scheduled -= KEL_MillisecondsToInterval(timer->m_delayMs);
  RecordLatenessLocked(scheduled, timer->m_delayMs);
}

int32 qvTimerThread::Adjustment() {
  MutexHold hold(m_lock);
  return m_adjustment;
}

void qvTimerThread::SetDelayLocked(qvTimer* timer, uint32 delayMs, KEL_Interval now) {
  KEL_Interval ticks = KEL_MillisecondsToInterval(delayMs);
  // A delay with the top bit set would read as past on the wrapping clock. It is cut to the limit,
  // and m_delayMs is stored to match.
  if (static_cast<int32>(ticks) < 0) {
    ticks = static_cast<KEL_Interval>(kMaxDistance);
    timer->m_delayMs = KEL_IntervalToMilliseconds(ticks);
  } else {
    timer->m_delayMs = delayMs;
  }
  const bool fromDue = timer->m_type == KEL_TIMER_REPEATING_PRECISE && timer->m_haveDue;
  const KEL_Interval base = fromDue ? timer->m_due : now;
  // The distance from now stays inside the wrap limit, so a due time never
  // reads as one in the past (or the future) by wrapping round.
  int64 distance = static_cast<int64>(static_cast<int32>(base - now)) + static_cast<int64>(ticks);
  // With the base 5 ticks ahead of now and the longest delay, the sum is 0x80000004 and is cut to
  // 0x7FFFFFFF; 64 bits keep the sum itself from overflowing.
  if (distance > kMaxDistance) distance = kMaxDistance;
  if (distance < -kMaxDistance) distance = -kMaxDistance;
  timer->m_due = now + static_cast<KEL_Interval>(static_cast<int32>(distance));
  timer->m_haveDue = true;
}

qvresult qvTimerThread::InsertLocked(qvTimer* timer, KEL_Interval now) {
  if (m_shutdown) return KEL_E_NOT_INITIALIZED;
  size_t at = 0;
  for (; at < m_timers.size(); ++at) {
    const KEL_Interval due = m_timers[at]->m_due;
    // Entries already due are passed over, so a new timer never goes ahead of them, and equal due
    // times keep their order. With now 950 and the list 900, 1000, 1200, a timer due at 1000 goes
    // in before 1200.
    if (TimeBefore(now, due) && TimeBefore(timer->m_due, due)) break;
  }
  try {
    m_timers.insert(m_timers.begin() + static_cast<std::ptrdiff_t>(at), timer);
  } catch (...) {
    return KEL_E_OUTOFMEMORY;
  }
  // Marked and referenced only once the insertion has succeeded, so m_armed and the list's
  // reference stay in step.
  timer->m_armed = true;
  timer->AddRef();
  // Only a new front entry can shorten the wait in progress.
  if (at == 0 && m_waiting) KEL_CondVarNotifyAll(m_condVar);
  return KEL_OK;
}

qvTimer* qvTimerThread::RemoveLocked(qvTimer* timer) {
  if (!timer->m_armed) return nullptr;
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
    if (*it == timer) {
      m_timers.erase(it);
      timer->m_armed = false;
      return timer;
    }
  }
  timer->m_armed = false;
  return nullptr;
}

void qvTimerThread::RecordLatenessLocked(KEL_Interval scheduled, uint32 delayMs) {
  static const int32 limit = static_cast<int32>(KEL_MillisecondsToInterval(100));
  int32 sample = static_cast<int32>(scheduled - KEL_IntervalNow());
  // Samples are negative when late. Cutting them to 100 ms either way keeps one long stall from
  // ruling the average.
  if (sample > limit) sample = limit;
  if (sample < -limit) sample = -limit;
  m_samples[m_sampleCount % 32] = sample;
  ++m_sampleCount;
  if (m_sampleCount < 32) return;
  // 0 means no delay noted yet. A delay of 0 is stored as 1, so the division below never has a
  // zero divisor.
  if (m_smallestDelayMs == 0) {
    m_smallestDelayMs = delayMs ? delayMs : 1;
  } else if (delayMs && delayMs < m_smallestDelayMs) {
    m_smallestDelayMs = delayMs;
  }
  // Averages about a second's worth of firings at the shortest delay, within 4 to 32 samples: 50
  // ms gives 20, 500 ms gives 2 and is raised to 4, 10 ms gives 100 and is cut to 32.
  uint32 n = 1000 / m_smallestDelayMs;
  if (n < 4) n = 4;
  if (n > 32) n = 32;
  int64 sum = 0;
  for (uint32 i = 0; i < n; ++i) sum += m_samples[(m_sampleCount - 1 - i) % 32];
  // One and a half times the mean: four samples of -10 give -40 * 3 / 8 = -15 ticks.
  m_adjustment = static_cast<int32>(sum * 3 / (2 * static_cast<int64>(n)));
}

// The reference is taken under the word, so ShutdownTimerThread cannot drop the last one between
// the read and the AddRef.
InterfacePtr<qvTimerThread> CurrentTimerThread() {
  SpinHold hold(&g_timerThreadWord);
  return InterfacePtr<qvTimerThread>(g_timerThread);
}

qvresult CreateTimerThread() {
  qvTimerThread* made = qvTimerThread::Create();
  if (!made) return KEL_E_OUTOFMEMORY;
  qvTimerThread* previous;
  {
    SpinHold hold(&g_timerThreadWord);
    previous = g_timerThread;
    g_timerThread = made;
  }
  // Released outside the spin word, as this may destroy the old timer thread and the timers it
  // lists.
  if (previous) previous->Release();
  return KEL_OK;
}

void ShutdownTimerThread() {
  qvTimerThread* thread;
  {
    SpinHold hold(&g_timerThreadWord);
    thread = g_timerThread;
  }
  if (!thread) return;
  // The pointer stays published until the thread has been joined, so timers released and events
  // destroyed meanwhile still find the lock that Run uses.
  thread->Shutdown();
  {
    SpinHold hold(&g_timerThreadWord);
    g_timerThread = nullptr;
  }
  thread->Release();
}

}  // namespace kelcore
