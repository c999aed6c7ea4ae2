// The process's component manager: KEL_GetComponents, KEL_GetServices and
// KEL_GetRegistrar, which start the framework with default arguments when
// nothing has yet.
#include "components/component_access.h"
#include "kel/results.h"
#include "runtime/boundary.h"
#include "runtime/monitor_hold.h"
#include "runtime/spin_hold.h"
#include "startup/default_startup.h"

namespace kelcore {

namespace {
// Serialises the default start-up; start-up may itself reach these exports,
// so the lock is a re-entrant monitor, made on first need.
KEL_Monitor* StartupMonitor() {
  static int32 word = 0;
  static KEL_Monitor* monitor = nullptr;
  SpinHold hold(&word);
  if (!monitor) monitor = KEL_MonitorCreate();
  return monitor;
}

// The running manager's interface I, started with default arguments when
// there is none.
template <class I>
qvresult RunningManager(I** out) {
  if (!out) return KEL_E_POINTER;
  void** slot = reinterpret_cast<void**>(out);
  qvresult rv = GetComponentManager(I::kIID, slot);
  if (rv != KEL_E_NOT_INITIALIZED) return rv;
  KEL_Monitor* monitor = StartupMonitor();
  if (!monitor) return KEL_E_OUTOFMEMORY;
  MonitorHold startup(monitor);
  rv = GetComponentManager(I::kIID, slot);
  if (rv != KEL_E_NOT_INITIALIZED) return rv;
  rv = DefaultStartup();
  if (KEL_FAILED(rv)) return rv;
  return GetComponentManager(I::kIID, slot);
}
}  // namespace

}  // namespace kelcore

KEL_API(qvresult) KEL_GetComponents(qvIComponentManager** out) {
  return kelcore::Guarded([out] { return kelcore::RunningManager(out); });
}

KEL_API(qvresult) KEL_GetServices(qvIServiceManager** out) {
  return kelcore::Guarded([out] { return kelcore::RunningManager(out); });
}

KEL_API(qvresult) KEL_GetRegistrar(qvIComponentRegistrar** out) {
  return kelcore::Guarded([out] { return kelcore::RunningManager(out); });
}
