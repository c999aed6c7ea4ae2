/*
 * Creates objects and fetches services through the manager a caller passes or, when that is null,
 * through the process's own, borrowed for one call. Each function picks the manager, makes the
 * call, drops the borrowed reference and only then throws a failed result.
 */
#include "kelhelpers/components.h"

#include "kel/interface_ptr.h"
#include "kelcore.h"

namespace KEL {

void CreateByCid(const qvID& cid, qvIBase* outer, qvIComponentManager* manager, const qvID& iid, void** out) {
  kelcore::InterfacePtr<qvIComponentManager> own;
  if (!manager) {
    CheckResult(KEL_GetComponents(own.Receive()));
    manager = own.Get();
  }
  qvresult rv = manager->CreateInstance(cid, outer, iid, out);
  // With a caller's manager `own` is empty, so only a fetched one is released here.
  own.Reset();
  CheckResult(rv);
}

void ServiceByCid(const qvID& cid, qvIServiceManager* manager, const qvID& iid, void** out) {
  kelcore::InterfacePtr<qvIServiceManager> own;
  if (!manager) {
    CheckResult(KEL_GetServices(own.Receive()));
    manager = own.Get();
  }
  qvresult rv = manager->GetService(cid, iid, out);
  own.Reset();
  CheckResult(rv);
}

void ServiceByContract(const char* contractId, qvIServiceManager* manager, const qvID& iid, void** out) {
  kelcore::InterfacePtr<qvIServiceManager> own;
  if (!manager) {
    CheckResult(KEL_GetServices(own.Receive()));
    manager = own.Get();
  }
  qvresult rv = manager->GetServiceByContractID(contractId, iid, out);
  own.Reset();
  CheckResult(rv);
}

}  // namespace KEL
