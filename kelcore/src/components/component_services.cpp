// Services: one object per class ID or contract ID, made on first request
// (or registered) and kept until services are freed at shutdown.
#include "components/component_manager.h"
#include "runtime/monitor_hold.h"
#include "runtime/shutting_down.h"

namespace kelcore {

// Looks the entry up twice, before and after creation, because the monitor is left while the
// object is made. Two threads may each create one, but the first stored wins and the other is
// released.
qvresult ComponentManager::ServiceFor(const qvID* cid, const char* contractId, const qvID& iid, void** out) {
  // A refused call still leaves a null result.
  if (out) *out = nullptr;
  if (IsShuttingDown()) return KEL_E_UNEXPECTED;
  if (!out) return KEL_E_POINTER;
  if (!cid && !contractId) return KEL_E_POINTER;

  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  FactoryEntry* entry = LookUp(cid, contractId);
  if (entry && entry->m_service) {
    qvIBase* service = entry->m_service;
    // This reference keeps the service alive once the monitor is left, when another thread may
    // unregister it. QueryInterface then runs without the lock and gives the caller a reference of
    // its own.
    service->AddRef();
    hold.Leave();
    rv = service->QueryInterface(iid, out);
    service->Release();
    return rv;
  }
  hold.Leave();

  // Made without the monitor: the constructor may itself use the manager.
  qvIBase* created = nullptr;
  // Created through iid directly, so the pointer can be handed to the caller below without another
  // QueryInterface.
  rv = CreateFor(cid, contractId, nullptr, iid, reinterpret_cast<void**>(&created));
  if (KEL_FAILED(rv)) return rv;
  if (!created) return KEL_E_FAIL;

  hold.Enter();
  // The earlier entry pointer cannot be reused: in the meantime the class may have been
  // unregistered, or Shutdown may have emptied the arena that holds it.
  entry = KEL_SUCCEEDED(Usable()) ? LookUp(cid, contractId) : nullptr;
  if (!entry) {
    hold.Leave();
    created->Release();
    return KEL_E_FAIL;
  }
  if (entry->m_service) {
    // Another thread stored its object first: everybody gets that one.
    qvIBase* stored = entry->m_service;
    stored->AddRef();
    hold.Leave();
    created->Release();
    rv = stored->QueryInterface(iid, out);
    stored->Release();
    return rv;
  }
  entry->m_service = created;  // the entry keeps the reference from creation
  // The caller's own reference, taken before the monitor is left; otherwise an unregistration in
  // between could release the last one.
  created->AddRef();
  *out = created;
  return KEL_OK;
}

qvresult ComponentManager::GetService(const qvID& cid, const qvID& iid, void** out) {
  return ServiceFor(&cid, nullptr, iid, out);
}

qvresult ComponentManager::GetServiceByContractID(const char* contractId, const qvID& iid, void** out) {
  return ServiceFor(nullptr, contractId, iid, out);
}

// The last argument is ignored: no listener or other object is attached to the service.
qvresult ComponentManager::GetService(const char* contractId, const qvID& iid, void** out, qvIBase*) {
  return ServiceFor(nullptr, contractId, iid, out);
}

qvresult ComponentManager::GetService(const qvID& cid, const qvID& iid, void** out, qvIBase*) {
  return ServiceFor(&cid, nullptr, iid, out);
}

// Never creates the service. The answer is true only if the object exists and also supports iid;
// if it exists without that interface, out stays false and the QueryInterface error is returned.
qvresult ComponentManager::IsServiceInstantiatedFor(const qvID* cid, const char* contractId, const qvID& iid,
                                                    bool* out) {
  if (out) *out = false;
  if (IsShuttingDown()) return KEL_E_UNEXPECTED;
  if (!out) return KEL_E_POINTER;
  if (!cid && !contractId) return KEL_E_POINTER;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  FactoryEntry* entry = LookUp(cid, contractId);
  if (!entry || !entry->m_service) return KEL_E_SERVICE_NOT_AVAILABLE;
  qvIBase* service = entry->m_service;
  // Held across the call for the same reason as in ServiceFor: the entry may lose the object once
  // the monitor is left.
  service->AddRef();
  hold.Leave();
  qvIBase* answer = nullptr;
  rv = service->QueryInterface(iid, reinterpret_cast<void**>(&answer));
  service->Release();
  *out = answer != nullptr;
  if (answer) answer->Release();
  return rv;
}

qvresult ComponentManager::IsServiceInstantiated(const qvID& cid, const qvID& iid, bool* out) {
  return IsServiceInstantiatedFor(&cid, nullptr, iid, out);
}

qvresult ComponentManager::IsServiceInstantiatedByContractID(const char* contractId, const qvID& iid,
                                                             bool* out) {
  return IsServiceInstantiatedFor(nullptr, contractId, iid, out);
}

// A class that already has a factory entry takes the given object as its service, so later
// requests return it instead of creating one. An existing service is not replaced: the call fails
// until it is unregistered.
qvresult ComponentManager::RegisterServiceFor(const qvID* cid, const char* contractId, qvIBase* service) {
  if (!service || (!cid && !contractId)) return KEL_E_POINTER;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  FactoryEntry* entry = LookUp(cid, contractId);
  if (entry) {
    if (entry->m_service) return KEL_E_FAIL;
    entry->m_service = service;
    service->AddRef();
    return KEL_OK;
  }
  // A service-only entry; one made for a contract ID alone has the all-zero
  // class ID and stays out of the class-ID table.
  const qvID zero = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  entry = NewEntry(cid ? *cid : zero, kTypeServiceOnly);
  if (!entry) return KEL_E_OUTOFMEMORY;
  // The entry goes into one table only: by class ID when there is one, otherwise by contract ID.
  if (cid ? !PutCID(entry) : !MapContractID(contractId, entry)) return KEL_E_OUTOFMEMORY;
  // The reference is taken after the entry is in its table, so a failed registration leaves the
  // service's count unchanged.
  entry->m_service = service;
  service->AddRef();
  return KEL_OK;
}

qvresult ComponentManager::RegisterService(const char* contractId, qvIBase* service) {
  return RegisterServiceFor(nullptr, contractId, service);
}

qvresult ComponentManager::RegisterService(const qvID& cid, qvIBase* service) {
  return RegisterServiceFor(&cid, nullptr, service);
}

// Only the object goes; the entry stays in its table, so the next ServiceFor call tries CreateFor
// again.
qvresult ComponentManager::UnregisterServiceFor(const qvID* cid, const char* contractId) {
  if (!cid && !contractId) return KEL_E_POINTER;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  FactoryEntry* entry = LookUp(cid, contractId);
  if (!entry || !entry->m_service) return KEL_E_SERVICE_NOT_AVAILABLE;
  qvIBase* service = entry->m_service;
  // Cleared under the monitor but released outside it, so a destructor that calls back neither
  // holds the lock nor finds the dying object.
  entry->m_service = nullptr;
  hold.Leave();
  service->Release();
  return KEL_OK;
}

qvresult ComponentManager::UnregisterService(const char* contractId) {
  return UnregisterServiceFor(nullptr, contractId);
}

qvresult ComponentManager::UnregisterService(const qvID& cid) { return UnregisterServiceFor(&cid, nullptr); }

// Gives back the caller's reference, not the one the entry keeps, so the service stays registered.
// The manager's state is not consulted, so this also works after Shutdown.
qvresult ComponentManager::ReleaseService(const char*, qvIBase* service, qvIBase*) {
  if (service) service->Release();
  return KEL_OK;
}

qvresult ComponentManager::ReleaseService(const qvID&, qvIBase* service, qvIBase*) {
  if (service) service->Release();
  return KEL_OK;
}

}  // namespace kelcore
