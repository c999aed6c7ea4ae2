// The timer manager ("@core/timer/manager;1") and the process-wide idle
// mode: while it is on, idle timers that come due wait in the manager's list
// until the main thread fires them one by one.
#pragma once

#include "kel/timer.h"

namespace kelcore {

class qvTimer;

bool TimerIdleMode();
// Shutdown switches the mode off (the manager itself only switches it on).
void SetTimerIdleMode(bool on);
// Appends the timer to the current manager's idle list, or drops this period
// when there is no manager.
void QueueIdleTimer(qvTimer* timer, uint32 generation);

qvresult __cdecl TimerManagerConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
