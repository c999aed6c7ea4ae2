// The process's component manager as seen from inside kelcore.
#include "components/component_access.h"

#include "kel/results.h"
#include "runtime/spin_hold.h"

namespace kelcore {

namespace {
int32 g_managerWord = 0;  // guards g_manager
qvIServiceManager* g_manager = nullptr;

// The manager with a new reference, or null.
qvIServiceManager* TakeManager() {
  SpinHold hold(&g_managerWord);
  // Counted inside the hold, so a concurrent SetComponentManager cannot release the last reference
  // between the read and the AddRef.
  if (g_manager) g_manager->AddRef();
  return g_manager;
}

// Runs `body` on the manager; the reference is held for the call.
template <class Body>
qvresult WithManager(void** out, Body body) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  qvIServiceManager* manager = TakeManager();
  if (!manager) return KEL_E_NOT_INITIALIZED;
  qvresult rv = body(manager);
  manager->Release();
  // A failing call may have written to the result before it gave up; clearing it keeps the
  // header's rule of a null result on any failure.
  if (KEL_FAILED(rv)) *out = nullptr;
  return rv;
}

// The same, through the manager's component view.
template <class Body>
qvresult WithComponents(void** out, Body body) {
  return WithManager(out, [&](qvIServiceManager* manager) {
    // Only the service view is stored, so the component view is queried for each call and released
    // after it. A manager without that interface makes the create shortcuts fail with the query's
    // own error.
    qvIComponentManager* components = nullptr;
    qvresult rv = manager->QueryInterface(qvIComponentManager::kIID, reinterpret_cast<void**>(&components));
    if (KEL_FAILED(rv)) return rv;
    rv = body(components);
    components->Release();
    return rv;
  });
}
}  // namespace

void SetComponentManager(qvIServiceManager* manager) {
  if (manager) manager->AddRef();
  qvIServiceManager* previous;
  {
    SpinHold hold(&g_managerWord);
    previous = g_manager;
    g_manager = manager;
  }
  // Done outside the hold: a last release may run the manager's whole teardown, during which other
  // threads would be left spinning.
  if (previous) previous->Release();
}

bool HaveComponentManager() {
  // The answer can be out of date as soon as it is returned, so callers still have to check the
  // result of the shortcut they use next.
  SpinHold hold(&g_managerWord);
  return g_manager != nullptr;
}

qvresult GetComponentManager(const qvID& iid, void** out) {
  return WithManager(out, [&](qvIServiceManager* m) { return m->QueryInterface(iid, out); });
}

qvresult GetService(const qvID& cid, const qvID& iid, void** out) {
  return WithManager(out, [&](qvIServiceManager* m) { return m->GetService(cid, iid, out); });
}

qvresult GetServiceByContractID(const char* contractId, const qvID& iid, void** out) {
  return WithManager(out, [&](qvIServiceManager* m) { return m->GetServiceByContractID(contractId, iid, out); });
}

qvresult CreateByCID(const qvID& cid, qvIBase* outer, const qvID& iid, void** out) {
  return WithComponents(out, [&](qvIComponentManager* m) { return m->CreateInstance(cid, outer, iid, out); });
}

qvresult CreateByContractID(const char* contractId, qvIBase* outer, const qvID& iid, void** out) {
  return WithComponents(
      out, [&](qvIComponentManager* m) { return m->CreateInstanceByContractID(contractId, outer, iid, out); });
}

}  // namespace kelcore
