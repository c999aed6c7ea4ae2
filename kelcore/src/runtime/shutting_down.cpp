/*
 * Keeps the flag in one int32, set atomically and read by atomically adding zero.
 */
#include "runtime/shutting_down.h"

#include "kel/runtime.h"

namespace kelcore {

namespace {
int32 g_shuttingDown = 0;
}

void SetShuttingDown(bool shuttingDown) { KEL_AtomicSet(&g_shuttingDown, shuttingDown ? 1 : 0); }

bool IsShuttingDown() { return KEL_AtomicAdd(&g_shuttingDown, 0) != 0; }

}  // namespace kelcore
