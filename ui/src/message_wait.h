// Waiting for an event on the user-interface thread while its messages keep
// being dispatched, so windows, timers and the very report being waited for
// are handled meanwhile. The wait is bounded; a WM_QUIT met on the way ends
// it and is posted again, so the thread's message loop still sees it.
#pragma once

#include <windows.h>

namespace ui {

enum class WaitEnd { kSignalled, kTimedOut, kQuit };

WaitEnd WaitWhileDispatching(HANDLE event, DWORD timeoutMs);

}  // namespace ui
