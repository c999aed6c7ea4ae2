// A component manager stand-in that records what a module registers.
#pragma once

#include <string>
#include <vector>

#include "kelcore.h"

// Lives on the test's stack and is passed to a module as its component manager. Registration calls
// are appended to calls in the order they arrive; the remaining methods just answer KEL_E_NOTIMPL.
class FakeRegistrar final : public qvIComponentManager, public qvIComponentRegistrar {
 public:
  // The what field is "factory", "location" or "unlocation", after the method that was called.
  // Fields that method does not receive stay empty or null.
  struct Call {
    std::string what;
    qvID cid;
    std::string description, contractId, loaderText, type;
    // Kept only for comparison: no reference is taken and it is never dereferenced, so a test may
    // pass a made-up address.
    qvIFile* file;
  };

  std::vector<Call> calls;
  // Returned by both register methods after the call is recorded, so a refused registration still
  // shows up in calls.
  qvresult registerResult = KEL_OK;
  // The initial 1 stands for the test itself. Release never deletes, so a test can check that the
  // count is back at 1 once the module is gone.
  int32 refs = 1;

  // Each base has its own part of the object, so the casts store the address that fits the
  // requested interface. qvIBase is answered through qvIComponentManager, which gives one stable
  // identity.
  qvresult __stdcall QueryInterface(const qvID& iid, void** out) override {
    if (iid == qvIBase::kIID || iid == qvIComponentManager::kIID) {
      *out = static_cast<qvIComponentManager*>(this);
    } else if (iid == qvIComponentRegistrar::kIID) {
      *out = static_cast<qvIComponentRegistrar*>(this);
    } else {
      *out = nullptr;
      return KEL_E_NOINTERFACE;
    }
    AddRef();
    return KEL_OK;
  }
  uint32 __stdcall AddRef() override { return KEL_AtomicIncrement(&refs); }
  uint32 __stdcall Release() override { return KEL_AtomicDecrement(&refs); }

  // qvIComponentManager: not used by modules under test.
  qvresult __stdcall GetClassObject(const qvID&, const qvID&, void**) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall GetClassObjectByContractID(const char*, const qvID&, void**) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall CreateInstance(const qvID&, qvIBase*, const qvID&, void**) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall CreateInstanceByContractID(const char*, qvIBase*, const qvID&, void**) override {
    return KEL_E_NOTIMPL;
  }

  // qvIComponentRegistrar
  qvresult __stdcall AutoRegister(qvIFile*) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall AutoUnregister(qvIFile*) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall RegisterFactory(const qvID& cid, const char* className, const char* contractId,
                                     qvIFactory*) override {
    calls.push_back({"factory", cid, Text(className), Text(contractId), "", "", nullptr});
    return registerResult;
  }
  qvresult __stdcall UnregisterFactory(const qvID&, qvIFactory*) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall RegisterFactoryLocation(const qvID& cid, const char* className, const char* contractId,
                                             qvIFile* file, const char* location, const char* type) override {
    calls.push_back({"location", cid, Text(className), Text(contractId), Text(location), Text(type), file});
    return registerResult;
  }
  // Succeeds whatever registerResult says, so a test that made registration fail can go on to
  // unregister.
  qvresult __stdcall UnregisterFactoryLocation(const qvID& cid, qvIFile* file) override {
    calls.push_back({"unlocation", cid, "", "", "", "", file});
    return KEL_OK;
  }
  qvresult __stdcall IsCIDRegistered(const qvID&, bool*) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall IsContractIDRegistered(const char*, bool*) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall EnumerateCIDs(qvIEnumerator**) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall EnumerateContractIDs(qvIEnumerator**) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall CIDToContractID(const qvID&, char**) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall ContractIDToCID(const char*, qvID**) override { return KEL_E_NOTIMPL; }

 private:
  // Marks a null string as "(null)", which keeps it distinct from an empty one and avoids building
  // a std::string from null.
  static std::string Text(const char* s) { return s ? s : "(null)"; }
};
