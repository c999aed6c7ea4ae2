// Timers: a callback after a delay, once or repeatedly, always called on the
// thread that created the timer (which must have an event queue). All timers
// are kept by one timer thread, started by the first timer that is armed.
//
// Types: 0 one-shot; 1 repeating with slack (the next period starts when the
// callback returns); 2 repeating precise (periods follow each other from the
// previous due time; a callback slower than the period delays the next one,
// which then follows at once, one at a time).
#pragma once

#include "kel/ibase.h"
#include "kel/observer.h"

#define KEL_TIMER_ONE_SHOT 0
#define KEL_TIMER_REPEATING_SLACK 1
#define KEL_TIMER_REPEATING_PRECISE 2

// Topic of an observer callback; the timer is the subject.
#define KEL_TIMER_CALLBACK_TOPIC "timer-callback"

#ifdef __cplusplus
struct qvITimer;

typedef void(__cdecl* qvTimerCallbackFunc)(qvITimer* timer, void* closure);

// Called as it is, without a query.
struct qvITimerCallback : qvIBase {
  KEL_METHOD Notify(qvITimer* timer) = 0;
};

struct qvITimer : qvIBase {
  KEL_INTERFACE_ID(0x436A83FA, 0xB396, 0x11D9, 0xBC, 0xFA, 0x00, 0x11, 0x24, 0x78, 0xD6, 0x26);
  // Each Init form drops the previous callback and arms the timer.
  KEL_METHOD Init(qvIObserver* observer, uint32 delayMs, uint32 type) = 0;
  KEL_METHOD InitWithFunction(qvTimerCallbackFunc callback, void* closure, uint32 delayMs, uint32 type) = 0;
  KEL_METHOD InitWithCallbackObject(qvITimerCallback* callback, uint32 delayMs, uint32 type) = 0;
  KEL_METHOD Cancel() = 0;
  KEL_METHOD GetDelay(uint32* out) = 0;
  KEL_METHOD SetDelay(uint32 delayMs) = 0;
  KEL_METHOD GetType(uint32* out) = 0;
  KEL_METHOD SetType(uint32 type) = 0;
  KEL_METHOD GetClosure(void** out) = 0;
  // The callback object, when there is one, with a new reference; else null.
  KEL_METHOD GetCallback(qvITimerCallback** out) = 0;
};

// Idle timers wait, while the idle mode is on, until the main thread asks for
// them (qvITimerManager FireFirstIdleTimer). A new timer is idle.
struct qvITimerIdleFlag : qvIBase {
  KEL_INTERFACE_ID(0x6DD8F185, 0xCEB8, 0x4878, 0x8E, 0x38, 0x2D, 0x13, 0xED, 0xC2, 0xD0, 0x79);
  KEL_METHOD GetIdle(bool* out) = 0;
  KEL_METHOD SetIdle(bool idle) = 0;
};

struct qvITimerManager : qvIBase {
  KEL_INTERFACE_ID(0x8FCE8C6A, 0x1DD2, 0x11B2, 0x83, 0x52, 0x8C, 0xDD, 0x2B, 0x96, 0x5E, 0xFC);
  KEL_METHOD GetIdleMode(bool* out) = 0;
  // The mode can only be switched on: switching it off fails with 0x80004005.
  KEL_METHOD SetIdleMode(bool on) = 0;
  KEL_METHOD HasIdleTimers(bool* out) = 0;
  // On the main thread with the idle mode on: fires the first waiting idle
  // timer; elsewhere nothing.
  KEL_METHOD FireFirstIdleTimer() = 0;
};
#else
typedef struct qvITimer qvITimer;
typedef struct qvITimerCallback qvITimerCallback;
typedef struct qvITimerIdleFlag qvITimerIdleFlag;
typedef struct qvITimerManager qvITimerManager;
#endif

#define KEL_TIMER_CONTRACTID "@core/timer;1"
#define KEL_TIMER_CID \
  { 0x5FF24248, 0x1DD2, 0x11B2, { 0x84, 0x27, 0xFB, 0xAB, 0x44, 0xF2, 0x9B, 0xC8 } }
#define KEL_TIMER_MANAGER_CONTRACTID "@core/timer/manager;1"
#define KEL_TIMER_MANAGER_CID \
  { 0x4FE206FA, 0x1DD2, 0x11B2, { 0x8A, 0x0A, 0x88, 0xBA, 0xCB, 0xEC, 0xC7, 0xD2 } }
