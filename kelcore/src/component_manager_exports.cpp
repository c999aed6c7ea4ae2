// The process's component manager: KEL_GetComponents, KEL_GetServices and
// KEL_GetRegistrar, and the library's own shortcuts to it.
#include <mutex>

#include "component_access.h"
#include "component_manager.h"
#include "default_startup.h"
#include "service_access.h"

namespace kel {

namespace {
std::mutex g_managerLock;  // guards g_manager
// Holds one reference of its own, taken in SetComponentManager.
ComponentManager* g_manager = nullptr;
// Serialises the default start-up; start-up may itself reach these exports.
std::recursive_mutex g_startupLock;

// The manager, started with default arguments when there is none.
qvresult RunningManager(ComponentManager** out) {
  *out = GetComponentManager();
  if (*out) return KEL_OK;
  // Another thread may have finished the start-up while this one waited, hence the second look
  // before starting anything.
  std::lock_guard<std::recursive_mutex> startup(g_startupLock);
  *out = GetComponentManager();
  if (*out) return KEL_OK;
  qvresult rv = DefaultStartup();
  if (KEL_FAILED(rv)) return rv;
  *out = GetComponentManager();
  // A start-up that reports success may still have left no manager set, so the pointer is checked
  // as well.
  return *out ? KEL_OK : KEL_E_NOT_INITIALIZED;
}

// Unlike RunningManager this starts nothing: with no manager the call fails at once. The reference
// keeps the manager alive through `body` even if another thread replaces it meanwhile.
template <class Body>
qvresult WithManager(Body body) {
  ComponentManager* manager = GetComponentManager();
  if (!manager) return KEL_E_NOT_INITIALIZED;
  qvresult rv = body(manager);
  manager->Release();
  return rv;
}
}  // namespace

ComponentManager* GetComponentManager() {
  std::lock_guard<std::mutex> hold(g_managerLock);
  // Counted under the lock; otherwise another thread could swap the manager out and drop its last
  // reference between the read and the AddRef.
  if (g_manager) g_manager->AddRef();
  return g_manager;
}

void SetComponentManager(ComponentManager* manager) {
  // Taken before the old one is released, so setting the same manager again cannot destroy it.
  if (manager) manager->AddRef();
  ComponentManager* previous;
  {
    // Both pointers switch under one lock, so two threads setting managers at once cannot leave
    // the exports and the service shortcuts on different ones.
    std::lock_guard<std::mutex> hold(g_managerLock);
    previous = g_manager;
    g_manager = manager;
    // The library's service shortcuts follow the same manager.
    SetProcessServiceManager(manager ? static_cast<qvIServiceManager*>(manager) : nullptr);
  }
  // Released after the lock is dropped: a last release may run the manager's destructor, and
  // g_managerLock is not recursive, so a call from there to GetComponentManager would deadlock.
  if (previous) previous->Release();
}

qvresult ServiceByCID(const qvID& cid, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return WithManager([&](ComponentManager* m) { return m->GetService(cid, iid, out); });
}

qvresult ServiceByContractID(const char* contractId, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return WithManager([&](ComponentManager* m) { return m->GetServiceByContractID(contractId, iid, out); });
}

qvresult CreateByCID(const qvID& cid, qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return WithManager([&](ComponentManager* m) { return m->CreateInstance(cid, outer, iid, out); });
}

qvresult CreateByContractID(const char* contractId, qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return WithManager(
      [&](ComponentManager* m) { return m->CreateInstanceByContractID(contractId, outer, iid, out); });
}

}  // namespace kel

KEL_API(qvresult) KEL_GetComponents(qvIComponentManager** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  kel::ComponentManager* manager = nullptr;
  // The reference gained here passes to the caller; the cast below only selects the interface and
  // adds none.
  qvresult rv = kel::RunningManager(&manager);
  if (KEL_FAILED(rv)) return rv;
  *out = static_cast<qvIComponentManager*>(manager);
  return KEL_OK;
}

KEL_API(qvresult) KEL_GetServices(qvIServiceManager** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  kel::ComponentManager* manager = nullptr;
  qvresult rv = kel::RunningManager(&manager);
  if (KEL_FAILED(rv)) return rv;
  *out = static_cast<qvIServiceManager*>(manager);
  return KEL_OK;
}

KEL_API(qvresult) KEL_GetRegistrar(qvIComponentRegistrar** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  kel::ComponentManager* manager = nullptr;
  qvresult rv = kel::RunningManager(&manager);
  if (KEL_FAILED(rv)) return rv;
  *out = static_cast<qvIComponentRegistrar*>(manager);
  return KEL_OK;
}
