// The process's service manager as seen from inside kelcore.
#include "service_access.h"

#include "kel/results.h"
#include "kel/runtime.h"

namespace kel {
namespace {
// The pointer is kept in 32 bits, so this code relies on 32-bit pointers.
int32 g_services = 0;  // a qvIServiceManager*, read and written atomically

// Adding 0 leaves the word unchanged and serves as the atomic read.
qvIServiceManager* Services() {
  return reinterpret_cast<qvIServiceManager*>(KEL_AtomicAdd(&g_services, 0));
}
}  // namespace

void SetProcessServiceManager(qvIServiceManager* services) {
  KEL_AtomicSet(&g_services, static_cast<int32>(reinterpret_cast<intptr_t>(services)));
}

bool HaveServiceManager() { return Services() != nullptr; }

qvresult GetService(const qvID& cid, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // Read once into a local, so the null test and the call below use the same pointer even if the
  // manager is cleared in between.
  qvIServiceManager* services = Services();
  if (!services) return KEL_E_NOT_INITIALIZED;
  qvresult rv = services->GetService(cid, iid, out);
  // Clears whatever the manager may have left there, which keeps the rule that a failure means a
  // null *out.
  if (KEL_FAILED(rv)) *out = nullptr;
  return rv;
}

qvresult GetServiceByContractID(const char* contractId, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  qvIServiceManager* services = Services();
  if (!services) return KEL_E_NOT_INITIALIZED;
  qvresult rv = services->GetServiceByContractID(contractId, iid, out);
  if (KEL_FAILED(rv)) *out = nullptr;
  return rv;
}

}  // namespace kel
