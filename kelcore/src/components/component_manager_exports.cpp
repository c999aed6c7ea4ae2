// The process's component manager: KEL_GetComponents, KEL_GetServices and
// KEL_GetRegistrar, which start the framework with default arguments when
// nothing has yet.
#include <mutex>

#include "components/component_access.h"
#include "startup/default_startup.h"
#include "kel/results.h"

namespace kel {

namespace {
// Serialises the default start-up; start-up may itself reach these exports.
std::recursive_mutex g_startupLock;

// The running manager's interface I, started with default arguments when
// there is none.
template <class I>
qvresult RunningManager(I** out) {
  if (!out) return KEL_E_POINTER;
  void** slot = reinterpret_cast<void**>(out);
  qvresult rv = GetComponentManager(I::kIID, slot);
  if (rv != KEL_E_NOT_INITIALIZED) return rv;
  std::lock_guard<std::recursive_mutex> startup(g_startupLock);
  rv = GetComponentManager(I::kIID, slot);
  if (rv != KEL_E_NOT_INITIALIZED) return rv;
  rv = DefaultStartup();
  if (KEL_FAILED(rv)) return rv;
  return GetComponentManager(I::kIID, slot);
}
}  // namespace

}  // namespace kel

KEL_API(qvresult) KEL_GetComponents(qvIComponentManager** out) { return kel::RunningManager(out); }

KEL_API(qvresult) KEL_GetServices(qvIServiceManager** out) { return kel::RunningManager(out); }

KEL_API(qvresult) KEL_GetRegistrar(qvIComponentRegistrar** out) { return kel::RunningManager(out); }
