// The single-instance check of the main program: the named mutex marks a
// running instance; a second start brings that instance's main frame
// forward and ends.
#pragma once

#include <windows.h>

namespace tovemo {

// Creates the mutex (the handle stays open for the life of the process);
// false when another process holds it (also one of another user, which
// shows as access denied).
bool IsFirstInstance();

// Probes the top-level windows of the main frame's class; the first that
// acknowledges is allowed the foreground and asked to restore itself, then
// restored (when minimised or hidden) and brought forward from here too;
// the window, or null when none answered.
HWND BringRunningInstanceForward();

}  // namespace tovemo
