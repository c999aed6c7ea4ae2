/*
 * Starts the framework with KEL_Init, checks what a caller can reach while it runs, and shuts it
 * down again. The Startup fixture prepares a program folder and keeps the service manager in
 * m_services; whatever reference is still there at the end goes to KEL_Shutdown in TearDown. A
 * test that shuts down by itself detaches that pointer first. The framework is one per process, so
 * a second KEL_Init during a run is refused. Files that start-up should find must be in the folder
 * before Init is called, and references taken from the framework are normally dropped before
 * shutdown.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "component_manager/test_components.h"
#include "module_loader/modules/test_module_api.h"

using testing_components::FileAt;
using testing_components::ProgramFolder;
using testing_components::Query;

namespace {

// Every contract ID the framework registers at start-up today.
const char* const kBuiltinContractIds[] = {
    "@core/corix/memory-service;1", "@core/atom-service;1",       "@core/observer-service;1",
    "@core/generic-factory;1",      "@core/thread;1",             "@core/supports-id;1",
    "@core/supports-cstring;1",     "@core/file/local;1",         "@core/file/directory_service;1",
    "@core/categorymanager;1",
    // streams and the pipe
    "@core/byte-buffer;1", "@core/scriptableinputstream;1", "@core/binaryinputstream;1",
    "@core/binaryoutputstream;1", "@core/storagestream;1", "@core/pipe;1", "@core/io/string-input-stream;1",
    "@core/io/multiplex-input-stream;1", "@core/network/file-input-stream;1", "@core/network/file-output-stream;1",
    "@core/network/safe-file-output-stream;1", "@core/network/buffered-input-stream;1",
    "@core/network/buffered-output-stream;1",
};

// A program folder of its own for each test: its components folder and
// "compreg.dat" are the test's alone.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns a path that ends in a backslash, so the name is appended directly. The
    // process ID keeps test processes running side by side out of each other's folders: process
    // 1234 uses "kelcore-startup-1234".
    m_bin = std::wstring(temp) + L"kelcore-startup-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(m_bin.c_str(), nullptr);
    m_components = m_bin + L"\\components";
    CreateDirectoryW(m_components.c_str(), nullptr);
  }
  void TearDown() override {
    // m_services is null if start-up never succeeded or the test has detached it, so shutdown is
    // not called twice for one start.
    if (m_services) KEL_Shutdown(m_services.Detach());
    // Loaded module copies stay mapped until the process ends; the folder
    // goes with the temporary folder then.
  }

  // The manager goes straight into the fixture's member, so TearDown shuts the framework down even
  // when a later assertion ends the test early.
  qvresult Init(qvIFile* bin) { return KEL_Init(m_services.Receive(), bin, nullptr, nullptr, 0); }
  qvresult InitInOwnFolder() {
    // Adopt takes over the reference that FileAt returned. It is released when this function
    // returns, so the framework must hold its own if it keeps the folder object.
    auto bin = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(m_bin));
    return Init(bin.Get());
  }

  std::wstring m_bin, m_components;
  kelcore::InterfacePtr<qvIServiceManager> m_services;
};

kelcore::InterfacePtr<qvIComponentRegistrar> Registrar() {
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  // ASSERT macros return without a value and so cannot be used in a function that returns one;
  // EXPECT records the failure instead.
  EXPECT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
  return registrar;
}

FILETIME WriteTime(const std::wstring& path) {
  // Stays zero when the attributes cannot be read, so a missing file does not match the non-zero
  // time a test has set.
  FILETIME t{};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) t = data.ftLastWriteTime;
  return t;
}

}  // namespace

TEST_F(Startup, InitWithoutArgumentsRegistersTheBuiltinClasses) {
  ASSERT_EQ(KEL_Init(m_services.Receive(), nullptr, nullptr, nullptr, 0), KEL_OK);
  ASSERT_TRUE(m_services);
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar = Registrar();
  for (const char* contractId : kBuiltinContractIds) {
    qvID* cid = nullptr;
    EXPECT_EQ(registrar->ContractIDToCID(contractId, &cid), KEL_OK) << contractId;
    KEL_Free(cid);
  }
  // Services and instances come from those registrations.
  kelcore::InterfacePtr<qvIObserverService> observers;
  EXPECT_EQ(m_services->GetServiceByContractID("@core/observer-service;1", qvIObserverService::kIID,
                                               observers.ReceiveVoid()),
            KEL_OK);
  kelcore::InterfacePtr<qvIComponentManager> components;
  ASSERT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
  kelcore::InterfacePtr<qvILocalFile> file;
  EXPECT_EQ(components->CreateInstanceByContractID("@core/file/local;1", nullptr, qvILocalFile::kIID,
                                                   file.ReceiveVoid()),
            KEL_OK);
  // The memory service and the manager itself are registered as services.
  const qvID managerCid = {0x91775D60, 0xD5DC, 0x11D2, {0x92, 0xFB, 0x00, 0xE0, 0x98, 0x05, 0x57, 0x0F}};
  kelcore::InterfacePtr<qvIComponentManager> self;
  EXPECT_EQ(m_services->GetService(managerCid, qvIComponentManager::kIID, self.ReceiveVoid()), KEL_OK);
  // Equal addresses show that the lookup by class ID gave the running manager itself and not a
  // second instance.
  EXPECT_EQ(static_cast<qvIBase*>(self.Get()), static_cast<qvIBase*>(components.Get()));
  const qvID memoryCid = KEL_MEMORY_SERVICE_CID;
  kelcore::InterfacePtr<qvIMemory> memory, exported;
  EXPECT_EQ(m_services->GetService(memoryCid, qvIMemory::kIID, memory.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(KEL_GetMemory(exported.Receive()), KEL_OK);
  EXPECT_EQ(memory.Get(), exported.Get());
}

TEST_F(Startup, ASecondInitFailsAndChangesNothing) {
  ASSERT_EQ(InitInOwnFolder(), KEL_OK);
  kelcore::InterfacePtr<qvIComponentManager> before;
  ASSERT_EQ(KEL_GetComponents(before.Receive()), KEL_OK);
  // A separate pointer, so the refused call cannot touch the reference in m_services that TearDown
  // needs.
  kelcore::InterfacePtr<qvIServiceManager> second;
  EXPECT_EQ(KEL_Init(second.Receive(), nullptr, nullptr, nullptr, 0), KEL_E_FAIL);
  EXPECT_FALSE(second);
  kelcore::InterfacePtr<qvIComponentManager> after;
  ASSERT_EQ(KEL_GetComponents(after.Receive()), KEL_OK);
  EXPECT_EQ(before.Get(), after.Get());
  void* file = nullptr;
  // Creating an object shows that the first start still works, beyond the manager's address being
  // unchanged.
  EXPECT_EQ(after->CreateInstanceByContractID("@core/file/local;1", nullptr, qvIFile::kIID, &file), KEL_OK);
  static_cast<qvIBase*>(file)->Release();
}

TEST_F(Startup, AKeptManagerRefusesWorkAfterShutdownAndANewInitStartsAfresh) {
#ifdef _WIN64
  // 64-bit NSPR counts its primordial thread twice after a second PR_Init in
  // one process, so the second PR_Cleanup waits for ever.
  GTEST_SKIP() << "NSPR cannot start twice in a 64-bit process";
#endif
  ASSERT_EQ(InitInOwnFolder(), KEL_OK);
  kelcore::InterfacePtr<qvIComponentManager> kept;
  ASSERT_EQ(KEL_GetComponents(kept.Receive()), KEL_OK);
  // Both pointers are references to the same manager that are held across the shutdown on purpose.
  auto keptServices = kelcore::InterfacePtr<qvIServiceManager>::Adopt(Query<qvIServiceManager>(kept.Get()));
  // Detaching also leaves m_services empty for the second InitInOwnFolder, whose manager TearDown
  // then shuts down.
  KEL_Shutdown(m_services.Detach());

  // A non-null start value, so the null check after the call proves that the refused call cleared
  // it.
  void* out = &out;
  EXPECT_EQ(kept->CreateInstanceByContractID("@core/file/local;1", nullptr, qvIFile::kIID, &out), KEL_E_UNEXPECTED);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(keptServices->GetServiceByContractID("@core/observer-service;1", qvIObserverService::kIID, &out),
            KEL_E_UNEXPECTED);

  ASSERT_EQ(InitInOwnFolder(), KEL_OK);
  kelcore::InterfacePtr<qvIComponentManager> fresh;
  ASSERT_EQ(KEL_GetComponents(fresh.Receive()), KEL_OK);
  ASSERT_EQ(fresh->CreateInstanceByContractID("@core/file/local;1", nullptr, qvIFile::kIID, &out), KEL_OK);
  static_cast<qvIBase*>(out)->Release();
  // The old manager stays shut down.
  EXPECT_EQ(kept->CreateInstanceByContractID("@core/file/local;1", nullptr, qvIFile::kIID, &out), KEL_E_UNEXPECTED);
}

TEST_F(Startup, TheRegistryFileInTheProgramFolderIsLeftAsItIs) {
  // Not even its time: the program folder is read-only to a running program.
  const std::wstring registry = m_components + L"\\compreg.dat";
  { std::ofstream(registry.c_str(), std::ios::binary) << "kept as it is"; }
  // The right to write attributes is enough for SetFileTime. The handle shares nothing, so it has
  // to be closed before start-up, which could not open the file otherwise.
  HANDLE h = CreateFileW(registry.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A time far in the past makes a rewrite during the test visible, even one that puts back the
  // same bytes.
  FILETIME old = {0x2AC18000, 0x01C0C4D6};  // 2001
  SetFileTime(h, nullptr, nullptr, &old);
  CloseHandle(h);

  ASSERT_EQ(InitInOwnFolder(), KEL_OK);
  const FILETIME after = WriteTime(registry);
  EXPECT_EQ(after.dwLowDateTime, old.dwLowDateTime);
  EXPECT_EQ(after.dwHighDateTime, old.dwHighDateTime);
  std::ifstream in(registry.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "kept as it is");
}

TEST_F(Startup, ABinDirectoryThatIsAFileSetsNoBinKeys) {
  const std::wstring notAFolder = m_bin + L"\\plain.txt";
  { std::ofstream(notAFolder.c_str()) << "x"; }
  auto bin = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(notAFolder));
  // A path that is no folder does not make start-up fail; only the keys derived from it stay
  // unset.
  ASSERT_EQ(Init(bin.Get()), KEL_OK);
  kelcore::InterfacePtr<qvIProperties> directory;
  ASSERT_EQ(m_services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID,
                                               directory.ReceiveVoid()),
            KEL_OK);
  void* file = nullptr;
  EXPECT_TRUE(KEL_FAILED(directory->Get("QrbBinD", qvIFile::kIID, &file)));
  EXPECT_TRUE(KEL_FAILED(directory->Get("CorixLib", qvIFile::kIID, &file)));
}

TEST_F(Startup, ABinDirectoryNamesTheProgramFolderAndCorixLib) {
  ASSERT_EQ(InitInOwnFolder(), KEL_OK);
  kelcore::InterfacePtr<qvIProperties> directory;
  ASSERT_EQ(m_services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID,
                                               directory.ReceiveVoid()),
            KEL_OK);
  kelcore::InterfacePtr<qvIFile> lib;
  ASSERT_EQ(directory->Get("CorixLib", qvIFile::kIID, lib.ReceiveVoid()), KEL_OK);
  qvWStringContainer path;
  // The container is set up empty before GetPath fills it, and is released with KEL_WStringFree
  // after the comparison.
  KEL_WStringAlloc(&path, nullptr, 0, 0);
  ASSERT_EQ(lib->GetPath(&path), KEL_OK);
  // The fixture puts no corix.dll in the folder, so the key gives a path built from the folder's
  // name, whether or not the file exists.
  EXPECT_EQ(std::wstring(path.m_data, path.m_length), m_bin + L"\\corix.dll");
  KEL_WStringFree(&path);
}

TEST_F(Startup, ModulesInTheComponentsFolderAreRegisteredAtStartup) {
  // Copied before Init, because the folder is read during start-up. The upper-case extension
  // checks that letter case does not matter.
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\kelcore_test_module.dll").c_str(),
                        (m_components + L"\\Greeter.DLL").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\kelcore_test_deferring_module.dll").c_str(),
                        (m_components + L"\\other.dll.bak").c_str(), FALSE));
  ASSERT_EQ(InitInOwnFolder(), KEL_OK);
  kelcore::InterfacePtr<qvIComponentManager> components;
  ASSERT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
  kelcore::InterfacePtr<qvITestGreeter> greeter;
  ASSERT_EQ(components->CreateInstanceByContractID(TEST_GREETER_CONTRACTID, nullptr, qvITestGreeter::kIID,
                                                   greeter.ReceiveVoid()),
            KEL_OK);
  int32 greeting = 0;
  EXPECT_EQ(greeter->Greet(&greeting), KEL_OK);
  EXPECT_EQ(greeting, TEST_GREETING);
  // Starts as true, so the false expected below must have been written by the call.
  bool registered = true;
  EXPECT_EQ(Registrar()->IsContractIDRegistered(TEST_DEFERRING_GREETER_CONTRACTID, &registered), KEL_OK);
  EXPECT_FALSE(registered);  // ".dll.bak" is no module
}

namespace {
// Asks for a service while "corix-shutdown" is being told.
class ShutdownObserver final : public qvIObserver {
 public:
  int32 refs = 1;
  // Counts only the "corix-shutdown" topic. The two results below start as failures, so an
  // observer that is never told cannot pass the test.
  int32 notified = 0;
  qvresult serviceResult = KEL_E_FAIL;
  qvresult instanceResult = KEL_E_FAIL;

  qvresult __stdcall QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid != qvIBase::kIID && iid != qvIObserver::kIID) return KEL_E_NOINTERFACE;
    *out = this;
    AddRef();
    return KEL_OK;
  }
  uint32 __stdcall AddRef() override { return KEL_AtomicIncrement(&refs); }
  // Does not delete at zero, because the observer lives on the test's stack; the count only
  // records who still holds it.
  uint32 __stdcall Release() override { return KEL_AtomicDecrement(&refs); }
  qvresult __stdcall Observe(qvIBase* subject, const char* topic, const char16*) override {
    if (strcmp(topic, "corix-shutdown") != 0) return KEL_OK;
    ++notified;
    // The notification's subject is the way to the managers: it is queried for both interfaces, so
    // the observer needs no pointer of its own.
    auto services = kelcore::InterfacePtr<qvIServiceManager>::Adopt(Query<qvIServiceManager>(subject));
    if (!services) return KEL_E_FAIL;
    void* out = nullptr;
    serviceResult = services->GetServiceByContractID("@core/atom-service;1", qvIAtomService::kIID, &out);
    // What was obtained is released at once; the test needs only the result codes.
    if (out) static_cast<qvIBase*>(out)->Release();
    auto components = kelcore::InterfacePtr<qvIComponentManager>::Adopt(Query<qvIComponentManager>(subject));
    out = nullptr;
    instanceResult = components->CreateInstanceByContractID("@core/file/local;1", nullptr, qvIFile::kIID, &out);
    if (out) static_cast<qvIBase*>(out)->Release();
    return KEL_OK;
  }
};
}  // namespace

TEST_F(Startup, ShutdownObserversCanStillGetServices) {
  ASSERT_EQ(InitInOwnFolder(), KEL_OK);
  ShutdownObserver observer;
  {
    // The inner block drops the test's reference to the observer service before shutdown begins.
    kelcore::InterfacePtr<qvIObserverService> observers;
    ASSERT_EQ(m_services->GetServiceByContractID("@core/observer-service;1", qvIObserverService::kIID,
                                                 observers.ReceiveVoid()),
              KEL_OK);
    ASSERT_EQ(observers->AddObserver(&observer, "corix-shutdown", false), KEL_OK);
  }
  KEL_Shutdown(m_services.Detach());
  EXPECT_EQ(observer.notified, 1);
  EXPECT_EQ(observer.serviceResult, KEL_OK);
  EXPECT_EQ(observer.instanceResult, KEL_OK);
  // Back to the initial 1, the test's own. A higher count would mean that something still points
  // to this stack object after shutdown.
  EXPECT_EQ(observer.refs, 1);  // the service let go of it
}
