// qvTimer inside kelcore: the timer object, as the timer thread and the
// timer manager see it. Its scheduling fields are guarded by the timer
// thread's lock.
#pragma once

#include "kel/interface_ptr.h"
#include "kel/thread.h"
#include "kel/timer.h"
#include "runtime/object_support.h"

namespace kelcore {

class qvTimerThread;

class qvTimer final : public qvITimer, public qvITimerIdleFlag {
 public:
  // A timer of `owner` (its callbacks run there); null: the calling thread.
  // Null when the thread's object cannot be had or out of memory.
  static qvTimer* Create(qvIThread* owner);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvITimer>(this), Iface<qvITimerIdleFlag>(this));
  }
  KEL_METHOD_(uint32) AddRef() override { return static_cast<uint32>(KEL_AtomicIncrement(&m_refCount)); }
  // The list's reference as the last other one cancels an armed timer.
  KEL_METHOD_(uint32) Release() override;

  KEL_METHOD Init(qvIObserver* observer, uint32 delayMs, uint32 type) override;
  KEL_METHOD InitWithFunction(qvTimerCallbackFunc callback, void* closure, uint32 delayMs, uint32 type) override;
  KEL_METHOD InitWithCallbackObject(qvITimerCallback* callback, uint32 delayMs, uint32 type) override;
  KEL_METHOD Cancel() override;
  KEL_METHOD GetDelay(uint32* out) override;
  KEL_METHOD SetDelay(uint32 delayMs) override;
  KEL_METHOD GetType(uint32* out) override;
  KEL_METHOD SetType(uint32 type) override;
  KEL_METHOD GetClosure(void** out) override;
  KEL_METHOD GetCallback(qvITimerCallback** out) override;

  KEL_METHOD GetIdle(bool* out) override;
  KEL_METHOD SetIdle(bool idle) override;

  // On the owning thread: the event posted for `generation` has come.
  void HandleTimerEvent(uint32 generation);
  // Calls the callback unless the timer was cancelled; a slack timer that
  // was neither cancelled nor re-armed meanwhile is armed again afterwards.
  void Fire(uint32 generation);

  // The fields below are the timer thread's, under its lock.
  enum CallbackKind : uint8 { kNone = 0, kObject = 1, kFunction = 2, kObserver = 3 };
  qvIThread* m_owner;  // one reference
  void* m_closure = nullptr;
  qvITimerCallback* m_callbackObject = nullptr;  // one reference
  qvTimerCallbackFunc m_callbackFunction = nullptr;
  qvIObserver* m_callbackObserver = nullptr;  // one reference
  uint8 m_callbackKind = kNone;
  bool m_idle = true;
  uint8 m_type = KEL_TIMER_ONE_SHOT;
  bool m_firing = false;
  bool m_armed = false;      // in the timer thread's list, which holds a reference
  bool m_cancelled = false;
  bool m_inFlight = false;   // an event is posted and not yet handled or dropped
  bool m_deferred = false;   // came due while in flight: listed again once it lands
  bool m_haveDue = false;
  uint32 m_generation = 0;
  uint32 m_delayMs = 0;
  KEL_Interval m_due = 0;

 private:
  explicit qvTimer(qvIThread* owner) : m_owner(owner) {}
  ~qvTimer();

  // Stores the callback and arms the timer.
  template <class Store>
  qvresult InitWith(Store store, uint32 delayMs, uint32 type);

  int32 m_refCount = 0;
};

// A timer whose callbacks run on `owner`, with one reference.
qvresult NewTimerForThread(qvIThread* owner, qvITimer** out);

qvresult __cdecl TimerConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
