// Waiting for another thread of the module to end. The waiting thread may
// be the user-interface thread, to which that thread may be sending
// messages (progress of an operation): messages sent to the waiting thread
// are dispatched while it waits, so neither blocks the other.
#pragma once

#include <windows.h>

namespace repos {

// Until `event` is set; false on a wait failure.
bool WaitPumping(HANDLE event);

}  // namespace repos
