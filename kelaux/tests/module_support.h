// kelaux.dll loaded from the program folder and entered through its
// KEL_Module export, as the native loader does, with a small component
// manager that answers the registrar and records what it is given.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/interfaces.h"

// One recorded call. Strings are copied, but m_file stays a bare pointer that is neither
// referenced nor followed, so a test may pass a made-up address. Rows from RegisterFactory have a
// null file and an empty location and type.
struct Registration {
  std::string m_className;
  qvID m_cid;
  std::string m_contractId;
  qvIFile* m_file;
  std::string m_location;
  std::string m_type;
};

// Serves as both manager and registrar. Release only counts and does not delete: the fixture owns
// the object, and m_refs stays readable after the module has dropped its references.
class RecordingManager final : public qvIComponentManager, public qvIComponentRegistrar {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    // Counted before the lookup, so the number rises with each request for the registrar whatever
    // the result.
    if (iid == qvIComponentRegistrar::kIID) ++m_registrarQueries;
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIComponentManager>(this),
                                            KEL::Iface<qvIComponentRegistrar>(this)});
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override { return --m_refs; }

  KEL_METHOD GetClassObject(const qvID&, const qvID&, void**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetClassObjectByContractID(const char*, const qvID&, void**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD CreateInstance(const qvID&, qvIBase*, const qvID&, void**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD CreateInstanceByContractID(const char*, qvIBase*, const qvID&, void**) override {
    return KEL_E_NOTIMPL;
  }

  KEL_METHOD AutoRegister(qvIFile*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD AutoUnregister(qvIFile*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD RegisterFactory(const qvID& cid, const char* className, const char* contractId,
                             qvIFactory*) override {
    // Null texts are stored as empty ones, because constructing a std::string from a null pointer
    // is undefined.
    m_factories.push_back({className ? className : "", cid, contractId ? contractId : "", nullptr, "", ""});
    return KEL_OK;
  }
  KEL_METHOD UnregisterFactory(const qvID&, qvIFactory*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD RegisterFactoryLocation(const qvID& cid, const char* className, const char* contractId,
                                     qvIFile* file, const char* location, const char* type) override {
    m_locations.push_back({className ? className : "", cid, contractId ? contractId : "", file,
                           location ? location : "", type ? type : ""});
    return KEL_OK;
  }
  KEL_METHOD UnregisterFactoryLocation(const qvID& cid, qvIFile*) override {
    m_unregistered.push_back(cid);
    return KEL_OK;
  }
  KEL_METHOD IsCIDRegistered(const qvID&, bool*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD IsContractIDRegistered(const char*, bool*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD EnumerateCIDs(qvIEnumerator**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD EnumerateContractIDs(qvIEnumerator**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD CIDToContractID(const qvID&, char**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD ContractIDToCID(const char*, qvID**) override { return KEL_E_NOTIMPL; }

  // The starting 1 stands for the fixture's own hold; a module that returns what it took leaves
  // exactly 1.
  uint32 m_refs = 1;
  int m_registrarQueries = 0;
  std::vector<Registration> m_factories;
  std::vector<Registration> m_locations;
  std::vector<qvID> m_unregistered;
};

// One module object of kelaux.dll for a test suite.
class AuxModuleTest : public ::testing::Test {
 protected:
  // Runs once per suite. The statics are shared by every suite derived from this class, so
  // teardown must null them again. The manager has to exist before the entry is called, since the
  // entry receives it.
  static void SetUpTestSuite() {
    s_library = LoadLibraryW(L"kelaux.dll");
    ASSERT_NE(s_library, nullptr) << "kelaux.dll beside the tests";
    // The detour through void* avoids the warning compilers give for a cast between unrelated
    // function types.
    auto entry = reinterpret_cast<qvModuleEntryProc>(
        reinterpret_cast<void*>(GetProcAddress(s_library, "KEL_Module")));
    ASSERT_NE(entry, nullptr);
    s_manager = new RecordingManager;
    ASSERT_EQ(entry(s_manager, nullptr, &s_module), KEL_OK);
    ASSERT_NE(s_module, nullptr);
  }
  static void TearDownTestSuite() {
    // The module goes before the manager, so the manager is still alive if the module's release
    // calls it.
    if (s_module) s_module->Release();
    s_module = nullptr;
    delete s_manager;
    s_manager = nullptr;
  }

  // The factory's CreateInstance for class `cid`.
  static qvresult CreateRaw(const qvID& cid, qvIBase* outer, const qvID& iid, void** out) {
    // The factory is fetched anew for each call and dropped on return, so the created object has
    // to live without it. If GetClassObject fails, its code is returned and out is not touched
    // here.
    kelcore::InterfacePtr<qvIFactory> factory;
    qvresult rv = s_module->GetClassObject(s_manager, cid, qvIFactory::kIID, factory.ReceiveVoid());
    if (KEL_FAILED(rv)) return rv;
    return factory->CreateInstance(outer, iid, out);
  }

  template <class I>
  static kelcore::InterfacePtr<I> Create(const qvID& cid) {
    kelcore::InterfacePtr<I> object;
    // A failure is reported but does not stop the test, so the caller may receive an empty pointer
    // and should check it before use.
    EXPECT_EQ(CreateRaw(cid, nullptr, I::kIID, object.ReceiveVoid()), KEL_OK);
    return object;
  }

  static HMODULE s_library;
  static qvIModule* s_module;
  static RecordingManager* s_manager;
};

// Copies by length, so the text needs no terminator and embedded zeros survive.
inline std::string Text(const qvStringContainer& s) { return std::string(s.m_data, s.m_length); }
