// qvTimerManager: the list of idle timers due to fire. The most recently
// made manager is the process's; its destruction clears that.
#include "threads/timer_manager.h"

#include <deque>
#include <new>

#include "kel/interface_ptr.h"
#include "runtime/mutex_hold.h"
#include "runtime/object_support.h"
#include "runtime/spin_hold.h"
#include "threads/thread_object.h"
#include "threads/timer.h"
#include "runtime/boundary.h"

namespace kelcore {

namespace {

// Kept outside the manager, so the mode can be read and switched when no manager exists; reached
// through atomic calls only.
int32 g_idleMode = 0;
int32 g_managerWord = 0;  // guards g_manager and the managers' last release
class qvTimerManager;
qvTimerManager* g_manager = nullptr;

struct IdleTimer {
  qvTimer* m_timer;  // one reference
  uint32 m_generation;
};

// Holds the timers that HandleTimerEvent puts aside in idle mode, oldest first. The process word
// covers g_manager and the count's fall to 0, m_lock covers the list, and neither is held while a
// timer fires or is released.
class qvTimerManager final : public qvITimerManager {
 public:
  // With one reference, taken before the manager becomes the process's.
  static qvTimerManager* Create() {
    KEL_Mutex* lock = KEL_MutexCreate();
    if (!lock) return nullptr;
    auto* manager = new (std::nothrow) qvTimerManager(lock);
    if (!manager) {
      KEL_MutexDestroy(lock);
      return nullptr;
    }
    manager->AddRef();
    SpinHold hold(&g_managerWord);
    // A borrowed pointer: an earlier manager is not released here, and its own last release leaves
    // this one in place.
    g_manager = manager;
    return manager;
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvITimerManager>(this));
  }
  KEL_METHOD_(uint32) AddRef() override { return static_cast<uint32>(KEL_AtomicIncrement(&m_refCount)); }
  // The count reaches 0 under the process word, so that the current manager
  // is never taken up again while it goes.
  KEL_METHOD_(uint32) Release() override {
    int32 count;
    {
      SpinHold hold(&g_managerWord);
      count = KEL_AtomicDecrement(&m_refCount);
      if (count == 0 && g_manager == this) g_manager = nullptr;
    }
    // Deletion waits until the spin word is free, because the destructor releases timers, and that
    // may run much more code.
    if (count == 0) {
      m_refCount = 1;
      delete this;
    }
    return static_cast<uint32>(count);
  }

  KEL_METHOD GetIdleMode(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = TimerIdleMode();
    return KEL_OK;
  }
  KEL_METHOD SetIdleMode(bool on) override {
    // Switching off fails only while the mode is on; asking for off when it is off already
    // succeeds.
    if (!on && TimerIdleMode()) return KEL_E_FAIL;
    if (on) SetTimerIdleMode(true);
    return KEL_OK;
  }
  KEL_METHOD HasIdleTimers(bool* out) override {
    if (!out) return KEL_E_POINTER;
    MutexHold hold(m_lock);
    *out = !m_idleTimers.empty();
    return KEL_OK;
  }
  // Fires at most one timer a call, and returns KEL_OK also when there was nothing to fire or the
  // caller is not the main thread.
  KEL_METHOD FireFirstIdleTimer() override {
    KEL_RuntimeThread* mainThread = MainRuntimeThread();
    if (!TimerIdleMode() || !mainThread || mainThread != KEL_GetCurrentThread()) return KEL_OK;
    IdleTimer first;
    {
      MutexHold hold(m_lock);
      if (m_idleTimers.empty()) return KEL_OK;
      first = m_idleTimers.front();
      // Taken out before it fires, so a nested call from the callback gets the next entry and not
      // this one again.
      m_idleTimers.pop_front();
    }
    first.m_timer->Fire(first.m_generation);
    first.m_timer->Release();
    return KEL_OK;
  }

  // The entry's reference is taken before the entry becomes visible in the list. If it cannot be
  // stored, the reference is dropped after m_lock is given up, as that may delete the timer.
  void Append(qvTimer* timer, uint32 generation) {
    timer->AddRef();
    bool kept = false;
    {
      MutexHold hold(m_lock);
      try {
        m_idleTimers.push_back(IdleTimer{timer, generation});
        kept = true;
      } catch (...) {
        // Out of memory: this period is dropped.
        ReportExceptionOnce("keeping an idle timer's period");
      }
    }
    if (!kept) timer->Release();
  }

 private:
  explicit qvTimerManager(KEL_Mutex* lock) : m_lock(lock) {}
  ~qvTimerManager() {
    for (const IdleTimer& idle : m_idleTimers) idle.m_timer->Release();
    KEL_MutexDestroy(m_lock);
  }

  int32 m_refCount = 0;
  KEL_Mutex* m_lock;
  std::deque<IdleTimer> m_idleTimers;  // one reference each
};

}  // namespace

// Adding 0 reads the flag atomically without changing it.
bool TimerIdleMode() { return KEL_AtomicAdd(&g_idleMode, 0) != 0; }

void SetTimerIdleMode(bool on) { KEL_AtomicSet(&g_idleMode, on ? 1 : 0); }

void QueueIdleTimer(qvTimer* timer, uint32 generation) {
  InterfacePtr<qvTimerManager> manager;
  {
    // The reference is taken under the word that also covers the last release, so the pointer is
    // either null or a manager that stays alive through Append.
    SpinHold hold(&g_managerWord);
    manager = InterfacePtr<qvTimerManager>(g_manager);
  }
  if (manager) manager->Append(timer, generation);
}

qvresult __cdecl TimerManagerConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (out) *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  qvTimerManager* manager = qvTimerManager::Create();
  if (!manager) return KEL_E_OUTOFMEMORY;
  qvresult rv = manager->QueryInterface(iid, out);
  // Drops Create's reference, leaving the one handed out by QueryInterface. If the interface was
  // refused, this can be the last one, which destroys the manager and clears g_manager.
  manager->Release();
  return rv;
}

}  // namespace kelcore
