// Module libraries on disk: registration from folders and files, loading on
// demand, changed and broken libraries, deferred registration.
#include "module_folder.h"

using namespace testing_components;

namespace {

using NativeLoader = ModuleFolder;

// The module lies one folder below the one registered, so a count of 1 shows that the search goes
// down into subfolders and runs the procedure once. notes.txt is a real library under a suffix
// that is not a module's; its presence must not make the folder fail.
TEST_F(NativeLoader, AFolderOfModulesIsRegisteredAndItsComponentsCreatedByContractID) {
  Folder(L"components");
  Folder(L"components\\nested");
  const std::wstring module = Copy(kModule, L"components\\nested\\greeter.dll");
  Copy(kPlainLibrary, L"components\\notes.txt");
  auto folder = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(m_root + L"\\components"));

  ASSERT_EQ(m_registrar->AutoRegister(folder.Get()), KEL_OK);
  EXPECT_EQ(RegistrationsOf(module), 1);
  EXPECT_TRUE(ContractRegistered(TEST_GREETER_CONTRACTID));
  EXPECT_EQ(GreetingOf(TEST_GREETER_CONTRACTID), TEST_GREETING);

  // By class ID too, through the factory the loader made.
  kelcore::InterfacePtr<qvIFactory> factory;
  ASSERT_EQ(m_components->GetClassObject(kTestGreeterCID, qvIFactory::kIID, factory.ReceiveVoid()), KEL_OK);
  kelcore::InterfacePtr<qvITestGreeter> greeter;
  ASSERT_EQ(factory->CreateInstance(nullptr, qvITestGreeter::kIID, greeter.ReceiveVoid()), KEL_OK);
  // Asking every loader to unload changes nothing: generic modules stay.
  EXPECT_EQ(m_legacy->UnloadLibraries(), KEL_OK);
  EXPECT_EQ(GreetingOf(TEST_GREETER_CONTRACTID), TEST_GREETING);
}

// "GREETER.DLL" ends in the module suffix once case is ignored, while "greeter.dll.bak" only
// contains it. The refused file is not even loaded, so the decision falls on the name.
TEST_F(NativeLoader, ModuleSuffixesIgnoreCaseButAFurtherSuffixIsNoModule) {
  struct Case {
    const wchar_t* name;
    qvresult result;
    bool registered;
  };
  // The refused copy comes first: both would register the same class.
  const Case cases[] = {{L"greeter.dll.bak", KEL_E_CLASS_NOT_REGISTERED, false}, {L"GREETER.DLL", KEL_OK, true}};
  for (const Case& c : cases) {
    const std::wstring path = Copy(kModule, c.name);
    auto file = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(path));
    EXPECT_EQ(m_registrar->AutoRegister(file.Get()), c.result);
    EXPECT_EQ(ContractRegistered(TEST_GREETER_CONTRACTID), c.registered);
    EXPECT_EQ(GetModuleHandleW(path.c_str()) != nullptr, c.registered);  // loaded only when taken
  }
}

// The second call succeeds without running the module's procedure again: the recorded time equals
// the file's, so the count stays at 1.
TEST_F(NativeLoader, AnUnchangedFileIsNotRegisteredAgain) {
  const std::wstring path = Copy(kModule, L"greeter.dll");
  auto file = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(path));
  ASSERT_EQ(m_registrar->AutoRegister(file.Get()), KEL_OK);
  ASSERT_EQ(m_registrar->AutoRegister(file.Get()), KEL_OK);
  EXPECT_EQ(RegistrationsOf(path), 1);
  int64 modified = 0;
  ASSERT_EQ(file->GetLastModifiedTime(&modified), KEL_OK);
  // Starts as the opposite of the expected answer, so a call that leaves it untouched fails the
  // test. Other tests set their flags the same way.
  bool changed = true;
  EXPECT_EQ(m_records->FileChangedSince(file.Get(), nullptr, modified, &changed), KEL_OK);
  EXPECT_FALSE(changed);
}

TEST_F(NativeLoader, AChangedLibraryThatIsLoadedIsRefused) {
  const std::wstring path = Copy(kModule, L"greeter.dll");
  auto file = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(path));
  ASSERT_EQ(m_registrar->AutoRegister(file.Get()), KEL_OK);
  // A loaded library's file cannot be touched here, so the record is made
  // to say the file had another time when it was registered.
  int64 modified = 0;
  ASSERT_EQ(file->GetLastModifiedTime(&modified), KEL_OK);
  ASSERT_EQ(m_records->RecordFileTime(file.Get(), nullptr, modified - 60000), KEL_OK);

  // Its generic module cannot be unloaded, so the library cannot be replaced.
  EXPECT_EQ(m_registrar->AutoRegister(file.Get()), KEL_E_FAIL);
  // The refusal leaves the earlier registration whole: the procedure did not run a second time,
  // and the loaded copy still makes greeters.
  EXPECT_EQ(RegistrationsOf(path), 1);
  EXPECT_EQ(GreetingOf(TEST_GREETER_CONTRACTID), TEST_GREETING);
}

// The file has a module's suffix, so it passes the check by name and is turned down only once the
// loader looks for the entry point.
TEST_F(NativeLoader, ALibraryWithoutTheEntryPointIsNoModule) {
  const std::wstring path = Copy(kPlainLibrary, L"plain.dll");
  auto file = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(path));
  EXPECT_EQ(m_registrar->AutoRegister(file.Get()), KEL_E_CLASS_NOT_REGISTERED);

  // Registered by hand, its class still cannot be made.
  const qvID cid = {0x7E57FFFF, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Registering by hand succeeds because the library is not examined at this point; the missing
  // entry point shows only when a factory is needed.
  ASSERT_EQ(m_legacy->RegisterComponentFile(cid, "Plain", "@test/plain;1", file.Get(), true, true), KEL_OK);
  // Pointing at itself makes `out` non-null, so the later check proves that the failing call
  // cleared it.
  void* out = &out;
  EXPECT_EQ(m_components->CreateInstanceByContractID("@test/plain;1", nullptr, qvIBase::kIID, &out),
            KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(out, nullptr);
  kelcore::InterfacePtr<qvIFactory> factory;
  // The same failure is reported in two ways: FindFactory gives the loader's own reason, while
  // creation by contract ID answers that the class is not registered.
  EXPECT_EQ(m_legacy->FindFactory(cid, factory.Receive()), KEL_E_MODULE_NO_ENTRY);
}

// The count of registration attempts tells the story. It is 2 after the folder is registered
// without the prerequisite, 3 after the retry that succeeds, and still 3 after one more
// auto-registration.
TEST_F(NativeLoader, ADeferredModuleIsRegisteredOnceItsPrerequisiteIs) {
  Folder(L"components");
  const std::wstring path = Copy(kDeferringModule, L"components\\deferring.dll");
  auto folder = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(m_root + L"\\components"));
  auto file = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(path));
  // Read before registering, so that the records can be asked about this very time at both stages.
  int64 modified = 0;
  ASSERT_EQ(file->GetLastModifiedTime(&modified), KEL_OK);

  ASSERT_EQ(m_registrar->AutoRegister(folder.Get()), KEL_OK);
  EXPECT_EQ(RegistrationsOf(path), 2);  // the first attempt and one deferred round
  bool changed = false;
  EXPECT_EQ(m_records->FileChangedSince(file.Get(), nullptr, modified, &changed), KEL_OK);
  EXPECT_TRUE(changed);  // not recorded while put off

  // The module asks only whether the contract ID is registered, so a Counter factory serves as the
  // prerequisite.
  qvComponentInfo info = CounterInfo({0x7E570010, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}}, TEST_PREREQUISITE_CONTRACTID);
  auto prerequisite = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&info));
  ASSERT_EQ(m_registrar->RegisterFactory(info.m_cid, "Counter", TEST_PREREQUISITE_CONTRACTID, prerequisite.Get()),
            KEL_OK);
  // Any later auto-registration retries what was put off.
  auto empty = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(Folder(L"empty")));
  // The folder is empty, so the third attempt can only come from the list of deferred modules.
  ASSERT_EQ(m_registrar->AutoRegister(empty.Get()), KEL_OK);
  EXPECT_EQ(RegistrationsOf(path), 3);
  EXPECT_EQ(m_records->FileChangedSince(file.Get(), nullptr, modified, &changed), KEL_OK);
  EXPECT_FALSE(changed);
  EXPECT_EQ(GreetingOf(TEST_DEFERRING_GREETER_CONTRACTID), TEST_DEFERRING_GREETING);

  ASSERT_EQ(m_registrar->AutoRegister(empty.Get()), KEL_OK);
  EXPECT_EQ(RegistrationsOf(path), 3);  // nothing left to retry
}

TEST_F(NativeLoader, UnregisteringAFileRemovesItsClassesAndRecord) {
  const std::wstring path = Copy(kModule, L"greeter.dll");
  auto file = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(path));
  ASSERT_EQ(m_registrar->AutoRegister(file.Get()), KEL_OK);
  ASSERT_TRUE(ContractRegistered(TEST_GREETER_CONTRACTID));

  // Unregistering works on single files: a null file and a folder are both answered with
  // KEL_E_NOTIMPL.
  EXPECT_EQ(m_registrar->AutoUnregister(nullptr), KEL_E_NOTIMPL);
  auto folder = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(m_root));
  EXPECT_EQ(m_registrar->AutoUnregister(folder.Get()), KEL_E_NOTIMPL);

  ASSERT_EQ(m_registrar->AutoUnregister(file.Get()), KEL_OK);
  EXPECT_FALSE(ContractRegistered(TEST_GREETER_CONTRACTID));
  bool registered = true;
  // The class ID is checked apart from the contract ID, as both registrations have to go.
  EXPECT_EQ(m_registrar->IsCIDRegistered(kTestGreeterCID, &registered), KEL_OK);
  EXPECT_FALSE(registered);
  int64 modified = 0;
  ASSERT_EQ(file->GetLastModifiedTime(&modified), KEL_OK);
  bool changed = false;
  // The file still has the time it was registered with. It counts as changed only because its
  // record was removed.
  EXPECT_EQ(m_records->FileChangedSince(file.Get(), nullptr, modified, &changed), KEL_OK);
  EXPECT_TRUE(changed);
}

}  // namespace
