/*
 * Reads a monitor's 32-bit cancel answer as a bool.
 */
#include "kelhelpers/progress.h"

#include "kelaux/progress_monitor.h"
#include "kelhelpers/bool_out_param.h"

namespace KEL {

bool CancelRequested(IProgressMonitor* monitor) {
  if (!monitor) ThrowComError(KEL_E_POINTER);
  bool requested = false;
  {
    // The inner scope ends the adapter before the return, since its destructor is what fills
    // `requested`.
    BoolOutParam param(&requested);
    CheckResult(monitor->GetCancelRequested(param));
  }
  return requested;
}

}  // namespace KEL
