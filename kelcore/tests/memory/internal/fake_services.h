// A service manager for tests of kelcore's internals: it hands out the
// objects it was given by contract ID, creates instances with the
// constructors it was given, and is installed as the process's service
// manager for the life of the object.
#pragma once

#include <map>
#include <string>

#include "components/component_access.h"
#include "kelcore.h"

// AddRef and Release do not count, so the scope that declares the object alone decides its
// lifetime. Lookups by class ID fail in every case; only GetServiceByContractID and
// CreateInstanceByContractID consult the two maps.
class FakeServices final : public qvIServiceManager, public qvIComponentManager {
 public:
  FakeServices() { kelcore::SetComponentManager(this); }
  // Uninstalls itself first, so that a service destroyed by the releases below cannot reach this
  // half-emptied object through the process's component manager.
  ~FakeServices() {
    kelcore::SetComponentManager(nullptr);
    for (auto& s : m_services) s.second->Release();
  }

  // Takes a reference on `service`.
  void Add(const char* contractId, qvIBase* service) {
    service->AddRef();
    m_services[contractId] = service;
  }

  // The constructor is only stored here and runs anew for each CreateInstanceByContractID. A
  // second one for the same ID replaces the first.
  void AddConstructor(const char* contractId, qvConstructorProc constructor) {
    m_constructors[contractId] = constructor;
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    // Both bases lead to qvIBase, so a plain conversion would be ambiguous. The service manager
    // side answers for it each time, which keeps the identity pointer the same.
    if (iid == qvIServiceManager::kIID || iid == qvIBase::kIID) {
      *out = static_cast<qvIServiceManager*>(this);
      return 0;
    }
    if (iid == qvIComponentManager::kIID) {
      *out = static_cast<qvIComponentManager*>(this);
      return 0;
    }
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return 1; }
  KEL_METHOD_(uint32) Release() override { return 1; }

  KEL_METHOD GetService(const qvID&, const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_CLASS_NOT_REGISTERED;
  }
  KEL_METHOD GetServiceByContractID(const char* contractId, const qvID& iid, void** out) override {
    // A null ID is replaced before the lookup, because building a std::string key from null is
    // undefined.
    auto it = m_services.find(contractId ? contractId : "");
    if (it == m_services.end()) {
      *out = nullptr;
      return KEL_E_CLASS_NOT_REGISTERED;
    }
    // The service itself decides whether it answers `iid`; its result code goes back to the caller
    // unchanged.
    return it->second->QueryInterface(iid, out);
  }
  KEL_METHOD IsServiceInstantiated(const qvID&, const qvID&, bool* out) override {
    *out = false;
    return KEL_E_SERVICE_NOT_AVAILABLE;
  }
  // Says no even for a service that was given to Add.
  KEL_METHOD IsServiceInstantiatedByContractID(const char*, const qvID&, bool* out) override {
    *out = false;
    return KEL_E_SERVICE_NOT_AVAILABLE;
  }

  KEL_METHOD GetClassObject(const qvID&, const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_CLASS_NOT_REGISTERED;
  }
  KEL_METHOD GetClassObjectByContractID(const char*, const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_CLASS_NOT_REGISTERED;
  }
  KEL_METHOD CreateInstance(const qvID&, qvIBase*, const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_CLASS_NOT_REGISTERED;
  }
  KEL_METHOD CreateInstanceByContractID(const char* contractId, qvIBase* outer, const qvID& iid,
                                        void** out) override {
    auto it = m_constructors.find(contractId ? contractId : "");
    if (it == m_constructors.end()) {
      *out = nullptr;
      return KEL_E_CLASS_NOT_REGISTERED;
    }
    // The constructor fills `out` and judges `outer` and `iid`; the new instance is not remembered
    // here.
    return it->second(outer, iid, out);
  }

 private:
  std::map<std::string, qvIBase*> m_services;
  std::map<std::string, qvConstructorProc> m_constructors;
};
