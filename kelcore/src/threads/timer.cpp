// qvTimer: a callback after a delay on the thread that made the timer.
#include "threads/timer.h"

#include <new>

#include "components/generic_constructor.h"
#include "runtime/mutex_hold.h"
#include "threads/thread_object.h"
#include "threads/timer_manager.h"
#include "threads/timer_thread.h"
#include "runtime/boundary.h"

namespace kelcore {

namespace {

// The timer thread's lock, when there is a timer thread; without one no
// other thread reaches a timer's scheduling fields.
class TimerLock {
 public:
  // Taking the reference first means the mutex can be read from a timer thread that stays alive
  // for the whole hold; Thread() gives null when there was none to lock.
  TimerLock() : m_thread(CurrentTimerThread()), m_hold(m_thread ? m_thread->Lock() : nullptr) {}
  qvTimerThread* Thread() const { return m_thread.Get(); }

 private:
  // Declared before m_hold on purpose: members go in reverse order, so the mutex is unlocked
  // before the reference is dropped that may destroy the timer thread and its mutex.
  InterfacePtr<qvTimerThread> m_thread;
  MutexHold m_hold;
};

// A copy of the callback, held while it runs.
struct Callback {
  uint8 m_kind = qvTimer::kNone;
  qvITimerCallback* m_object = nullptr;
  qvTimerCallbackFunc m_function = nullptr;
  void* m_closure = nullptr;
  qvIObserver* m_observer = nullptr;
  // Fire declares its copy outside the locked block, so these releases, which may run foreign
  // code, happen with the lock given up.
  ~Callback() {
    if (m_object) m_object->Release();
    if (m_observer) m_observer->Release();
  }
};

}  // namespace

// The reference in `held` passes to the new timer. The timer itself comes back with a count of 0,
// so the caller must AddRef it before anything can release it.
qvTimer* qvTimer::Create(qvIThread* owner) {
  qvIThread* held = owner;
  if (held) {
    held->AddRef();
  } else if (KEL_FAILED(GetCurrentThreadObject(&held))) {
    return nullptr;
  }
  auto* timer = new (std::nothrow) qvTimer(held);
  if (!timer) held->Release();
  return timer;
}

qvTimer::~qvTimer() {
  if (m_callbackObject) m_callbackObject->Release();
  if (m_callbackObserver) m_callbackObserver->Release();
  m_owner->Release();
}

// A count of 1 may be the list's own reference. One user reference on an armed timer makes 2;
// dropping it gives 1, CancelIfOnlyListed takes the timer out, and the list's reference is
// released through a nested call that reaches 0 and deletes. After that call only the local count
// may be used, since the timer can be gone.
uint32 qvTimer::Release() {
  const int32 count = KEL_AtomicDecrement(&m_refCount);
  if (count == 1) {
    if (InterfacePtr<qvTimerThread> thread = CurrentTimerThread()) thread->CancelIfOnlyListed(this);
  } else if (count == 0) {
    // An AddRef and Release pair during destruction then cannot bring the count to 0 a second
    // time.
    m_refCount = 1;
    delete this;
  }
  return static_cast<uint32>(count);
}

// Swaps the callback under the lock, then arms. The old objects are released only after the lock
// is given up, because their release may call back into a timer. A failed start returns before the
// old callback is touched, while a failed Arm leaves the new one stored.
template <class Store>
qvresult qvTimer::InitWith(Store store, uint32 delayMs, uint32 type) {
  InterfacePtr<qvTimerThread> thread = CurrentTimerThread();
  if (!thread) return KEL_E_NOT_INITIALIZED;
  qvresult rv = thread->EnsureStarted();
  if (KEL_FAILED(rv)) return rv;
  qvITimerCallback* oldObject;
  qvIObserver* oldObserver;
  {
    MutexHold hold(thread->Lock());
    oldObject = m_callbackObject;
    oldObserver = m_callbackObserver;
    m_callbackObject = nullptr;
    m_callbackObserver = nullptr;
    m_callbackFunction = nullptr;
    m_closure = nullptr;
    store();
  }
  if (oldObject) oldObject->Release();
  if (oldObserver) oldObserver->Release();
  return thread->Arm(this, delayMs, type);
}

qvresult qvTimer::Init(qvIObserver* observer, uint32 delayMs, uint32 type) {
  return InitWith(
      [&] {
        if (observer) observer->AddRef();
        m_callbackObserver = observer;
        m_callbackKind = kObserver;
      },
      delayMs, type);
}

// The closure is kept as a bare pointer, so the caller must keep it valid for as long as the
// callback can run.
qvresult qvTimer::InitWithFunction(qvTimerCallbackFunc callback, void* closure, uint32 delayMs, uint32 type) {
  return InitWith(
      [&] {
        m_callbackFunction = callback;
        m_closure = closure;
        m_callbackKind = kFunction;
      },
      delayMs, type);
}

qvresult qvTimer::InitWithCallbackObject(qvITimerCallback* callback, uint32 delayMs, uint32 type) {
  return InitWith(
      [&] {
        if (callback) callback->AddRef();
        m_callbackObject = callback;
        m_callbackKind = kObject;
      },
      delayMs, type);
}

// An event already posted is not withdrawn; it still arrives, and Fire stops at m_cancelled.
qvresult qvTimer::Cancel() {
  InterfacePtr<qvTimerThread> thread = CurrentTimerThread();
  if (thread) {
    thread->Cancel(this);
  } else {
    m_cancelled = true;
  }
  return KEL_OK;
}

// This can be less than the delay asked for, as SetDelayLocked shortens one that exceeds the
// clock's wrap limit.
qvresult qvTimer::GetDelay(uint32* out) {
  if (!out) return KEL_E_POINTER;
  TimerLock hold;
  *out = m_delayMs;
  return KEL_OK;
}

qvresult qvTimer::SetDelay(uint32 delayMs) {
  InterfacePtr<qvTimerThread> thread = CurrentTimerThread();
  if (thread) {
    thread->SetDelay(this, delayMs);
  } else {
    m_delayMs = delayMs;
  }
  return KEL_OK;
}

qvresult qvTimer::GetType(uint32* out) {
  if (!out) return KEL_E_POINTER;
  TimerLock hold;
  *out = m_type;
  return KEL_OK;
}

qvresult qvTimer::SetType(uint32 type) {
  TimerLock hold;
  m_type = static_cast<uint8>(type);
  return KEL_OK;
}

qvresult qvTimer::GetClosure(void** out) {
  if (!out) return KEL_E_POINTER;
  TimerLock hold;
  *out = m_closure;
  return KEL_OK;
}

// The reference is taken under the lock, so a concurrent Init cannot release the object first.
// Function and observer timers give null with KEL_OK.
qvresult qvTimer::GetCallback(qvITimerCallback** out) {
  if (!out) return KEL_E_POINTER;
  TimerLock hold;
  *out = m_callbackKind == kObject ? m_callbackObject : nullptr;
  if (*out) (*out)->AddRef();
  return KEL_OK;
}

qvresult qvTimer::GetIdle(bool* out) {
  if (!out) return KEL_E_POINTER;
  TimerLock hold;
  *out = m_idle;
  return KEL_OK;
}

qvresult qvTimer::SetIdle(bool idle) {
  TimerLock hold;
  m_idle = idle;
  return KEL_OK;
}

// An event posted with generation 7 is ignored once Arm has given the timer 8. The lock is dropped
// before queueing or firing, as Fire takes it again.
void qvTimer::HandleTimerEvent(uint32 generation) {
  bool idle;
  {
    TimerLock hold;
    if (generation != m_generation) return;  // re-armed or re-initialised meanwhile
    idle = m_idle;
  }
  if (idle && TimerIdleMode()) {
    QueueIdleTimer(this, generation);
    return;
  }
  Fire(generation);
}

// Copies the callback under the lock and calls it without, so the callback may cancel, re-arm or
// release the timer. The caller's reference, from the event or the idle list, keeps the timer
// alive throughout.
void qvTimer::Fire(uint32 generation) {
  Callback callback;
  InterfacePtr<qvTimerThread> thread;
  {
    TimerLock hold;
    // Cancel leaves the generation as it was, so this test is what stops an event posted before
    // the cancellation.
    if (m_cancelled) return;
    thread = InterfacePtr<qvTimerThread>(hold.Thread());
    m_firing = true;
    callback.m_kind = m_callbackKind;
    callback.m_object = m_callbackObject;
    callback.m_function = m_callbackFunction;
    callback.m_closure = m_closure;
    callback.m_observer = m_callbackObserver;
    if (callback.m_object) callback.m_object->AddRef();
    if (callback.m_observer) callback.m_observer->AddRef();
  }
  // Sampled before the call, so that the callback's own running time does not count as lateness.
  if (thread) thread->RecordFiring(this);
  try {
    switch (callback.m_kind) {
      case kObject:
        if (callback.m_object) callback.m_object->Notify(this);
        break;
      case kFunction:
        if (callback.m_function) callback.m_function(this, callback.m_closure);
        break;
      case kObserver:
        if (callback.m_observer) callback.m_observer->Observe(static_cast<qvITimer*>(this), KEL_TIMER_CALLBACK_TOPIC, nullptr);
        break;
      default:
        break;
    }
  } catch (...) {
    // A callback must not throw; the timer goes on.
    ReportExceptionOnce("a timer's callback");
  }
  {
    TimerLock hold;
    m_firing = false;
  }
  // Comes after the callback, so a slack period is counted from its end; a new Init inside the
  // callback changes the generation and makes this do nothing.
  if (thread) thread->Rearm(this, generation);
}

// Any failure of Create is reported as out of memory, also when the thread object could not be
// had.
qvresult NewTimerForThread(qvIThread* owner, qvITimer** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  qvTimer* timer = qvTimer::Create(owner);
  if (!timer) return KEL_E_OUTOFMEMORY;
  timer->AddRef();
  *out = timer;
  return KEL_OK;
}

qvresult __cdecl TimerConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponentWith([] { return qvTimer::Create(nullptr); }, outer, iid, out);
}

}  // namespace kelcore
