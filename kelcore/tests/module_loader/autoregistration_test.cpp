// What auto-registration tells the rest of the framework: observers of
// "corix-autoregistration", the services that category lists, and the
// loaders the category "component-loader" names.
#include "module_folder.h"
#include "recorders.h"

using namespace testing_components;

namespace {

// Puts a recorder in place of the process's observer service, runs auto-registration through the
// managers of the base fixture and compares what was recorded with exact, ordered lists. SetUp
// registers the recorder before a test makes its first AutoRegister call, so no notice is missed,
// and fetches the category manager. Two of the tests register a recorder of their own as a service
// and name it in a category, which is how the framework finds it. The component manager belongs to
// the process, so registrations outlive the fixture; TearDown takes back only the observer
// service.
class AutoRegistration : public ModuleFolder {
 protected:
  void SetUp() override {
    ModuleFolder::SetUp();
    m_legacyServices =
        kelcore::InterfacePtr<qvILegacyServiceManager>::Adopt(Query<qvILegacyServiceManager>(m_components.Get()));
    ASSERT_EQ(m_legacyServices->RegisterService(KEL_OBSERVER_SERVICE_CONTRACTID,
                                                static_cast<qvIObserverService*>(&m_observers)),
              KEL_OK);
    auto services = kelcore::InterfacePtr<qvIServiceManager>::Adopt(Query<qvIServiceManager>(m_components.Get()));
    ASSERT_EQ(services->GetServiceByContractID(KEL_CATEGORY_MANAGER_CONTRACTID, qvICategoryManager::kIID,
                                               m_categories.ReceiveVoid()),
              KEL_OK);
    // A bare pointer is enough: it is only compared with the subject of a notice and never called
    // through. The reference held by `services` ends with SetUp.
    m_serviceManager = services.Get();
  }

  // Frees the contract ID, so that the next test of this process can register its own recorder
  // under it.
  void TearDown() override {
    m_legacyServices->UnregisterService(KEL_OBSERVER_SERVICE_CONTRACTID);
  }

  // Keeps the order of arrival and drops other topics. The check inside is an EXPECT because a
  // fatal gtest assertion may only stand in a function returning void.
  std::vector<std::string> RegistrationNotices() const {
    std::vector<std::string> texts;
    for (const auto& notice : m_observers.notices) {
      if (notice.topic != "corix-autoregistration") continue;
      EXPECT_EQ(notice.subject, m_serviceManager);  // the service manager is the subject
      texts.push_back(notice.data);
    }
    return texts;
  }

  // The recorders stay registered with the process's manager, so they are
  // never freed.
  FakeObserverService& m_observers = *new FakeObserverService;
  kelcore::InterfacePtr<qvILegacyServiceManager> m_legacyServices;
  kelcore::InterfacePtr<qvICategoryManager> m_categories;
  qvIServiceManager* m_serviceManager = nullptr;
};

// Four calls leave two notices. The new file and the unchanged one add nothing, the changed one is
// announced although its registration then fails, and the last notice comes from unregistering.
// The recorder is not cleared in between, so the final comparison covers all four calls.
TEST_F(AutoRegistration, ObserversHearOfChangedAndUnregisteredLibrariesOnly) {
  const std::wstring path = Copy(kModule, L"greeter.dll");
  auto file = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(path));
  ASSERT_EQ(m_registrar->AutoRegister(file.Get()), KEL_OK);
  ASSERT_EQ(m_registrar->AutoRegister(file.Get()), KEL_OK);
  EXPECT_TRUE(RegistrationNotices().empty());  // new, then unchanged: nothing to tell

  int64 modified = 0;
  ASSERT_EQ(file->GetLastModifiedTime(&modified), KEL_OK);
  // Sets the recorded time 60000 below the file's real one. The file itself stays untouched, yet
  // the next AutoRegister sees two different times and treats the library as changed.
  ASSERT_EQ(m_records->RecordFileTime(file.Get(), nullptr, modified - 60000), KEL_OK);
  EXPECT_EQ(m_registrar->AutoRegister(file.Get()), KEL_E_FAIL);
  ASSERT_EQ(m_registrar->AutoUnregister(file.Get()), KEL_OK);
  const std::vector<std::string> expected = {"Registering native component greeter.dll",
                                             "Unregistering native component"};
  EXPECT_EQ(RegistrationNotices(), expected);
}

// The watcher never calls AddObserver, which the recorder would refuse with KEL_E_NOTIMPL. It is
// reached through its category entry alone.
TEST_F(AutoRegistration, ServicesOfTheCategoryAreToldOfStartAndEnd) {
  RecordingObserver& watcher = *new RecordingObserver;
  ASSERT_EQ(m_legacyServices->RegisterService("@test/autoregistration-watcher;1",
                                              static_cast<qvIObserver*>(&watcher)),
            KEL_OK);
  char* previous = nullptr;
  // The entry's value is the contract ID registered just above; the two strings must match, or the
  // service is not found.
  ASSERT_EQ(m_categories->AddCategoryEntry("corix-autoregistration", "watcher", "@test/autoregistration-watcher;1",
                                           false, true, &previous),
            KEL_OK);
  const std::wstring emptyFolder = Folder(L"empty");
  auto empty = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(emptyFolder));
  // With no library in the folder, "start" and "end" are all there is to tell.
  ASSERT_EQ(m_registrar->AutoRegister(empty.Get()), KEL_OK);
  const std::vector<std::string> expected = {"start", "end"};
  EXPECT_EQ(watcher.topics, expected);

  // A folder that cannot be listed fails the registration, after "end".
  watcher.topics.clear();
  auto missing = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(emptyFolder + L"\\missing"));
  // Any failure code will do here; what matters is that the error reaches the caller and that
  // "end" was still sent.
  EXPECT_TRUE(KEL_FAILED(m_legacy->AutoRegister(0, missing.Get())));
  EXPECT_EQ(watcher.topics, expected);
}

// In this category the entry's name is the component type and its value the contract ID of the
// loader. The same RegisterComponentOfType call is made before and after auto-registration: first
// the type is unknown and the call is refused, then it succeeds.
TEST_F(AutoRegistration, LoadersNamedByTheirCategoryServeTheirComponentType) {
  RecordingLoader& loader = *new RecordingLoader;
  ASSERT_EQ(m_legacyServices->RegisterService("@test/recording-loader;1", static_cast<qvIModuleLoader*>(&loader)),
            KEL_OK);
  char* previous = nullptr;
  ASSERT_EQ(m_categories->AddCategoryEntry("component-loader", "application/x-test-recorded",
                                           "@test/recording-loader;1", false, true, &previous),
            KEL_OK);

  // Unknown until auto-registration reads the category.
  const qvID cid = loader.info.m_cid;
  EXPECT_EQ(m_legacy->RegisterComponentOfType(cid, "Counter", "@test/recorded-counter;1", nullptr, "anywhere",
                                              true, true, "application/x-test-recorded"),
            KEL_E_INVALIDARG);

  auto empty = kelcore::InterfacePtr<qvILocalFile>::Adopt(FileAt(Folder(L"empty")));
  ASSERT_EQ(m_registrar->AutoRegister(empty.Get()), KEL_OK);
  // The order counts: the loader is initialised before it is given the folder, and the deferred
  // round comes last. The recorder writes other texts for a null manager or folder, so this list
  // checks those arguments too.
  const std::vector<std::string> afterRegistration = {"Init", "AutoRegisterComponents", "RegisterDeferredComponents"};
  EXPECT_EQ(loader.calls, afterRegistration);

  loader.calls.clear();
  ASSERT_EQ(m_legacy->RegisterComponentOfType(cid, "Counter", "@test/recorded-counter;1", nullptr, "anywhere", true,
                                              true, "application/x-test-recorded"),
            KEL_OK);
  kelcore::InterfacePtr<qvIBase> counter;
  ASSERT_EQ(m_components->CreateInstanceByContractID("@test/recorded-counter;1", nullptr, qvIBase::kIID,
                                                     counter.ReceiveVoid()),
            KEL_OK);
  // The second creation goes by class ID instead of contract ID, yet the list below holds one
  // GetFactory, so both ways share the kept factory.
  ASSERT_EQ(m_components->CreateInstance(cid, nullptr, qvIBase::kIID, counter.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(m_legacy->UnloadLibraries(), KEL_OK);
  // The factory is asked for once and kept.
  const std::vector<std::string> afterCreation = {"GetFactory anywhere application/x-test-recorded",
                                                  "UnloadAll 2"};
  EXPECT_EQ(loader.calls, afterCreation);
}

}  // namespace
