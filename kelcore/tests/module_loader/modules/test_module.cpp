// A component module library built on KEL_NewModule, as every module of the
// system is. Built twice: plain, and with TEST_MODULE_DEFERS.
#include <new>

#include "test_module_api.h"

namespace {

#ifdef TEST_MODULE_DEFERS
// Builds a module with one greeter class, whose class ID, contract ID and greeting are picked at
// compile time. The entry point hands the component table to KEL_NewModule; from there
// registration reaches CountRegistration and creation reaches GreeterConstructor. The two share no
// state: the counter belongs to registration and is read from outside through the exported
// function.
const qvID kCid = kTestDeferringGreeterCID;
const char kContractId[] = TEST_DEFERRING_GREETER_CONTRACTID;
const int32 kGreeting = TEST_DEFERRING_GREETING;
#else
const qvID kCid = kTestGreeterCID;
const char kContractId[] = TEST_GREETER_CONTRACTID;
const int32 kGreeting = TEST_GREETING;
#endif

// Each copy loaded from its own path has its own counter, starting at 0.
int32 g_registrations = 0;

class Greeter final : public qvITestGreeter {
 public:
  qvresult __stdcall QueryInterface(const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (iid != qvIBase::kIID && iid != qvITestGreeter::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = static_cast<qvITestGreeter*>(this);
    return KEL_OK;
  }
  uint32 __stdcall AddRef() override { return KEL_AtomicIncrement(&m_refs); }
  uint32 __stdcall Release() override {
    int32 n = KEL_AtomicDecrement(&m_refs);
    // The count is returned from the local `n`, since `m_refs` is gone after the delete.
    if (n == 0) delete this;
    return n;
  }
  qvresult __stdcall Greet(int32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = kGreeting;
    return KEL_OK;
  }

 private:
  int32 m_refs = 0;
};

// The temporary reference keeps the object alive during the query. On success the count goes 0, 1,
// 2 and back to 1, which is the caller's; when the ID is refused it goes 0, 1, 0 and Release
// deletes the object.
qvresult __cdecl GreeterConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  Greeter* greeter = new (std::nothrow) Greeter;
  if (!greeter) return KEL_E_OUTOFMEMORY;
  greeter->AddRef();
  qvresult rv = greeter->QueryInterface(iid, out);
  greeter->Release();
  return rv;
}

qvresult __cdecl CountRegistration(qvIComponentManager* compMgr, qvIFile*, const char*, const char*,
                                   const qvComponentInfo*) {
  // Counted before the prerequisite is looked up, so attempts that end in a deferral count too.
  ++g_registrations;
#ifdef TEST_MODULE_DEFERS
  qvIComponentRegistrar* registrar = nullptr;
  if (KEL_FAILED(compMgr->QueryInterface(qvIComponentRegistrar::kIID, reinterpret_cast<void**>(&registrar))))
    return KEL_E_FAIL;
  // Stays false if the question itself fails, which then also defers the registration.
  bool ready = false;
  registrar->IsContractIDRegistered(TEST_PREREQUISITE_CONTRACTID, &ready);
  registrar->Release();
  if (!ready) return KEL_E_REGISTRATION_DEFERRED;
#endif
  return KEL_OK;
}

const qvComponentInfo kComponents[] = {
    {"Test Greeter", kCid, kContractId, GreeterConstructor, CountRegistration, nullptr, nullptr, nullptr, nullptr,
     nullptr, 0},
};

}  // namespace

// Found by name with GetProcAddress, so the name must equal TEST_REGISTRATION_COUNT_EXPORT, and
// extern "C" keeps it from being mangled.
extern "C" __declspec(dllexport) int32 __cdecl TestModuleRegistrationCount() { return g_registrations; }

KEL_MODULE_ENTRY(qvIComponentManager*, qvIFile*, qvIModule** out) {
  static const qvModuleInfo info = {1, "test module", kComponents, 1, nullptr, nullptr, 0};
  return KEL_NewModule(&info, out);
}
