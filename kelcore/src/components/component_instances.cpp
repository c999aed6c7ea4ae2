// Factories and instances: finding an entry's factory (asking its loader when
// it has none yet), creating instances, and the ID lookups.
#include <cstring>

#include "components/component_manager.h"
#include "kel/memory.h"
#include "runtime/monitor_hold.h"
#include "runtime/shutting_down.h"

namespace kelcore {

// Finds the factory for a class ID or contract ID and uses it to create instances or hand out
// class objects. Creation goes through CreateFor and class objects through the GetClassObject
// methods, and both rely on FactoryFor, which returns a stored factory or asks the entry's loader
// for one. FactoryFor drops the monitor around the loader, so it checks the entry again before
// storing the result. The remaining lookups only read the tables under the monitor.
qvresult ComponentManager::FactoryFor(const qvID* cid, const char* contractId, qvIFactory** out,
                                      bool* found) {
  *out = nullptr;
  *found = false;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  FactoryEntry* entry = LookUp(cid, contractId);
  if (!entry) return KEL_E_CLASS_NOT_REGISTERED;
  *found = true;
  if (entry->m_factory) {
    *out = entry->m_factory;
    (*out)->AddRef();
    return KEL_OK;
  }
  // A negative index means the entry has no row in the type table, so there is no loader to ask.
  if (entry->m_typeIndex < 0) return KEL_E_FAIL;

  // The loader runs without the monitor; the entry lives in the arena, so
  // it is still there afterwards even if it was replaced meanwhile.
  const qvID entryCid = entry->m_cid;
  // The fields the loader call needs are copied while the monitor is held, so nothing is read from
  // the entry during the unlocked stretch.
  const int32 typeIndex = entry->m_typeIndex;
  const char* location = entry->m_location;
  hold.Leave();
  qvIModuleLoader* loader = nullptr;
  rv = LoaderFor(typeIndex, &loader);
  if (KEL_FAILED(rv)) return rv;
  qvIFactory* made = nullptr;
  // TypeText takes the monitor for itself, so this line relies on the hold having been left above.
  rv = loader->GetFactory(entryCid, location, TypeText(typeIndex), &made);
  loader->Release();
  if (KEL_FAILED(rv)) return rv;
  if (!made) return KEL_E_FAIL;
  qvIFactory* factory = nullptr;
  // On success this yields a reference of our own, so the loader's original can be released
  // whatever the outcome.
  rv = made->QueryInterface(qvIFactory::kIID, reinterpret_cast<void**>(&factory));
  made->Release();
  if (KEL_FAILED(rv) || !factory) return KEL_E_NOINTERFACE;

  // While the monitor was free, another thread may have shut the manager down, replaced the entry
  // or stored a factory first. In those cases the new factory is not stored, but this caller still
  // receives it.
  hold.Enter();
  // Kept only while the entry is still the one registered.
  if (KEL_SUCCEEDED(Usable()) && LookUp(cid, contractId) == entry && !entry->m_factory) {
    entry->m_factory = factory;
    // The entry needs its own reference; the one from QueryInterface goes to the caller.
    factory->AddRef();
  }
  hold.Leave();
  *out = factory;
  return KEL_OK;
}

// Takes either ID, with the other null; the factory is held only for the duration of its
// CreateInstance call.
qvresult ComponentManager::CreateFor(const qvID* cid, const char* contractId, qvIBase* outer,
                                     const qvID& iid, void** out) {
  // A refused call still leaves a null result.
  if (out) *out = nullptr;
  if (IsShuttingDown()) return KEL_E_UNEXPECTED;
  if (!out) return KEL_E_POINTER;
  if (!cid && !contractId) return KEL_E_CLASS_NOT_REGISTERED;
  qvIFactory* factory = nullptr;
  bool found = false;
  qvresult rv = FactoryFor(cid, contractId, &factory, &found);
  // These two codes reach the caller unchanged. Every other failure becomes
  // KEL_E_CLASS_NOT_REGISTERED, for example the KEL_E_FAIL of an entry with a negative type index.
  if (rv == KEL_E_UNEXPECTED || rv == KEL_E_NOT_INITIALIZED) return rv;
  if (KEL_FAILED(rv)) return KEL_E_CLASS_NOT_REGISTERED;
  rv = factory->CreateInstance(outer, iid, out);
  factory->Release();
  return rv;
}

qvresult ComponentManager::CreateInstance(const qvID& cid, qvIBase* outer, const qvID& iid, void** out) {
  return CreateFor(&cid, nullptr, outer, iid, out);
}

qvresult ComponentManager::CreateInstanceByContractID(const char* contractId, qvIBase* outer,
                                                      const qvID& iid, void** out) {
  return CreateFor(nullptr, contractId, outer, iid, out);
}

// FactoryFor nulls the result itself, and its reference passes straight to the caller.
qvresult ComponentManager::FindFactory(const qvID& cid, qvIFactory** out) {
  if (!out) return KEL_E_POINTER;
  bool found = false;
  return FactoryFor(&cid, nullptr, out, &found);
}

qvresult ComponentManager::GetClassObject(const qvID& cid, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  qvIFactory* factory = nullptr;
  bool found = false;
  // Unlike in CreateFor, a failure here is returned as it is, so a loader's own error stays
  // visible.
  qvresult rv = FactoryFor(&cid, nullptr, &factory, &found);
  if (KEL_FAILED(rv)) return rv;
  rv = factory->QueryInterface(iid, out);
  factory->Release();
  return rv;
}

qvresult ComponentManager::GetClassObjectByContractID(const char* contractId, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!contractId) return KEL_E_POINTER;
  qvIFactory* factory = nullptr;
  bool found = false;
  qvresult rv = FactoryFor(nullptr, contractId, &factory, &found);
  if (KEL_FAILED(rv)) return rv;
  rv = factory->QueryInterface(iid, out);
  factory->Release();
  return rv;
}

// The caller's ID is written only on success; after a failure it keeps its old value.
qvresult ComponentManager::LookUpClassID(const char* contractId, qvID* out) {
  if (!contractId || !out) return KEL_E_POINTER;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  FactoryEntry* entry = LookUpContractID(contractId);
  if (!entry) return KEL_E_CLASS_NOT_REGISTERED;
  *out = entry->m_cid;
  return KEL_OK;
}

qvresult ComponentManager::ContractIDToCID(const char* contractId, qvID** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  qvID cid;
  qvresult rv = LookUpClassID(contractId, &cid);
  if (KEL_FAILED(rv)) return rv;
  // The ID is returned in memory from KEL_Alloc, which the caller must free.
  qvID* copy = static_cast<qvID*>(KEL_Alloc(sizeof(qvID)));
  if (!copy) return KEL_E_OUTOFMEMORY;
  *copy = cid;
  *out = copy;
  return KEL_OK;
}

// No reverse lookup is attempted: the answer is the same for every class ID, even a registered
// one.
qvresult ComponentManager::CIDToContractID(const qvID&, char** out) {
  if (out) *out = nullptr;
  return KEL_E_CLASS_NOT_REGISTERED;
}

qvresult ComponentManager::ClassIDToNames(const qvID&, char** className, char** contractId) {
  if (className) *className = nullptr;
  if (contractId) *contractId = nullptr;
  return KEL_E_CLASS_NOT_REGISTERED;
}

// Tests only for a table entry. No factory is made, so true does not promise that creating an
// instance will work.
qvresult ComponentManager::IsCIDRegistered(const qvID& cid, bool* out) {
  if (!out) return KEL_E_POINTER;
  *out = false;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  *out = LookUpCID(cid) != nullptr;
  return KEL_OK;
}

qvresult ComponentManager::IsRegistered(const qvID& cid, bool* out) { return IsCIDRegistered(cid, out); }

qvresult ComponentManager::IsContractIDRegistered(const char* contractId, bool* out) {
  if (!out) return KEL_E_POINTER;
  *out = false;
  // Checked after the result is set, so a null contract ID yields false as well as an error.
  if (!contractId) return KEL_E_POINTER;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  *out = LookUpContractID(contractId) != nullptr;
  return KEL_OK;
}

}  // namespace kelcore
