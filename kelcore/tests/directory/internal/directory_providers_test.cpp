// Providers: the order they are asked in, the persistent flag, list keys and
// their union, the application file-location provider's keys and the
// registration of providers named by contract ID.
#include <gtest/gtest.h>

#include "directory_test_support.h"

namespace dirtest {
namespace {

using DirectoryProviders = ServiceFixture;

// "TmpD" is a key the service can answer without the provider, so getting the provider's folder
// for it proves that the provider comes first; "TestKey" is known to the provider alone.
TEST_F(DirectoryProviders, RegisteredProviderAnswersBeforeTheSystemTable) {
  TempFolder place;
  ASSERT_TRUE(place.Made());
  TableProvider* provider = AddProvider();
  provider->files["TestKey"] = place / L"test";
  provider->files["TmpD"] = place / L"temp";

  EXPECT_EQ(place / L"test", PathFor("TestKey"));
  EXPECT_EQ(place / L"temp", PathFor("TmpD"));
  // Persistent answers are cached: the provider is not asked again.
  provider->asked.clear();
  EXPECT_EQ(place / L"test", PathFor("TestKey"));
  EXPECT_TRUE(provider->asked.empty());

  // Without the provider the key is unknown again (once out of the cache).
  ASSERT_EQ(KEL_OK, m_service->Undefine("TestKey"));
  // The service may hold the last reference to the provider, since AddProvider gave up its own, so
  // the pointer must not be used after this line.
  ASSERT_EQ(KEL_OK, m_service->UnregisterProvider(provider));
  qvresult rv = KEL_OK;
  Location("TestKey", &rv);
  EXPECT_EQ(KEL_E_FAIL, rv);
}

// The same key gives "one" and then "two" as the table changes, which a cached answer would hide.
TEST_F(DirectoryProviders, AnswersNotMarkedPersistentAreAskedEachTime) {
  TempFolder place;
  ASSERT_TRUE(place.Made());
  TableProvider* provider = AddProvider();
  provider->persistent = false;
  provider->files["Volatile"] = place / L"one";
  EXPECT_EQ(place / L"one", PathFor("Volatile"));
  provider->files["Volatile"] = place / L"two";
  EXPECT_EQ(place / L"two", PathFor("Volatile"));
  // Undefine removes a cached entry, and it fails here because the two lookups left none.
  EXPECT_EQ(KEL_E_FAIL, m_service->Undefine("Volatile"));
}

// The first provider has no entry and fails, the second answers, and the third is not reached
// although it has an entry too.
TEST_F(DirectoryProviders, ProvidersAreAskedInOrderAndFailuresPassedOver) {
  TempFolder place;
  ASSERT_TRUE(place.Made());
  TableProvider* first = AddProvider();
  TableProvider* second = AddProvider();
  TableProvider* third = AddProvider();
  second->files["Shared"] = place / L"second";
  third->files["Shared"] = place / L"third";

  EXPECT_EQ(place / L"second", PathFor("Shared"));
  // The exact comparison also shows that the failing provider was asked once and not retried.
  EXPECT_EQ(std::vector<std::string>{"Shared"}, first->asked);
  EXPECT_TRUE(third->asked.empty());
}

TEST_F(DirectoryProviders, ProviderRegistrationChecks) {
  EXPECT_EQ(KEL_E_FAIL, m_service->RegisterProvider(nullptr));
  EXPECT_EQ(KEL_E_FAIL, m_service->UnregisterProvider(nullptr));
  auto* stranger = new TableProvider;
  // The provider was never registered, so the service took no reference to it, and the test has to
  // release the one from its creation.
  EXPECT_EQ(KEL_E_FAIL, m_service->UnregisterProvider(stranger));
  stranger->Release();
}

// The result code of each list steers the walk: KEL_S_DIRECTORY_LIST_CONTINUE moves on to the next
// provider, KEL_OK stops after this one, and a failure is skipped. Here that yields a and b,
// nothing, then c; d is never asked for.
TEST_F(DirectoryProviders, ListsOfSeveralProvidersAreJoinedWhileTheyAskForMore) {
  TempFolder place;
  ASSERT_TRUE(place.Made());
  TableProvider* first = AddProvider();
  TableProvider* second = AddProvider();
  TableProvider* third = AddProvider();
  TableProvider* fourth = AddProvider();
  first->lists["TestDL"] = {{place / L"a", place / L"b"}, KEL_S_DIRECTORY_LIST_CONTINUE};
  // second has no such list: passed over
  third->lists["TestDL"] = {{place / L"c"}, KEL_OK};  // ends the walk
  fourth->lists["TestDL"] = {{place / L"d"}, KEL_OK};

  kelcore::InterfacePtr<qvIEnumerator> list;
  ASSERT_EQ(KEL_OK, m_service->Get("TestDL", qvIEnumerator::kIID, list.ReceiveVoid()));
  EXPECT_EQ((std::vector<std::wstring>{place / L"a", place / L"b", place / L"c"}),
            PathsOf(list.Get()));
  // The "list:" prefix is what the table provider records for a list request, so this also shows
  // that the service did not fall back to asking for a single file.
  EXPECT_EQ(std::vector<std::string>{"list:TestDL"}, second->asked);
  EXPECT_TRUE(fourth->asked.empty());
  // Lists are never cached.
  EXPECT_EQ(KEL_E_FAIL, m_service->Undefine("TestDL"));
}

// A provider that places the program and the user's data folders in a
// temporary folder, so the application provider's keys land there.
class AppLocations : public ServiceFixture {
 protected:
  // The base SetUp must come first, because AddProvider needs the service it creates.
  void SetUp() override {
    ServiceFixture::SetUp();
    ASSERT_TRUE(m_root.Made());
    CreateDirectoryW((m_root / L"app").c_str(), nullptr);
    CreateDirectoryW((m_root / L"roaming").c_str(), nullptr);
    CreateDirectoryW((m_root / L"local").c_str(), nullptr);
    CreateDirectoryW((m_root / L"profile").c_str(), nullptr);
    m_places = AddProvider();
    // Registered providers are asked before the built-in ones, so these four answers replace the
    // real folders of the program and the user, and the test touches no real profile.
    m_places->files["XCurProcD"] = m_root / L"app";
    m_places->files["AppData"] = m_root / L"roaming";
    m_places->files["LocalAppData"] = m_root / L"local";
    m_places->files["ProfD"] = m_root / L"profile";
  }

  // Destroyed with the fixture object, after TearDown has dropped the service, so the folder
  // outlasts the service that hands out paths in it.
  TempFolder m_root;
  // Not counted: the service owns the provider, and the pointer is valid until TearDown resets the
  // service.
  TableProvider* m_places = nullptr;
};

TEST_F(AppLocations, KeysOfTheApplicationProvider) {
  const std::wstring app = m_root / L"app";
  const std::wstring data = m_root / L"roaming\\Quorbel";
  const struct {
    const char* key;
    std::wstring path;
  } cases[] = {
      {"DefRt", app + L"\\defaults"},
      {"PrfDef", app + L"\\defaults\\pref"},
      {"profDef", app + L"\\defaults\\profile"},
      {"ProfDefNoLoc", app + L"\\defaults\\profile"},
      {"ARes", app + L"\\res"},
      {"AChrom", app + L"\\chrome"},
      {"APlugns", app + L"\\plugins"},
      {"SrchPlugns", app + L"\\searchplugins"},
      {"QVAClnupD", app},
      {"AppRegD", data},
      {"AppRegF", data + L"\\registry.dat"},
      {"UserPlugins", data + L"\\plugins"},
      {"DefProfRt", data + L"\\Profiles"},
      {"DefProfLRt", m_root / L"local\\Quorbel\\Profiles"},
      {"UsrSrchPlugns", m_root / L"profile\\searchplugins"},
  };
  // The lookups have to run before the disk checks below, because asking for the profile folders
  // is what makes them.
  for (const auto& c : cases) EXPECT_EQ(c.path, PathFor(c.key)) << c.key;
  // The product data and profile folders are made; nothing else is.
  EXPECT_TRUE(filetest::IsDirectoryOnDisk(data + L"\\Profiles"));
  EXPECT_TRUE(filetest::IsDirectoryOnDisk(m_root / L"local\\Quorbel\\Profiles"));
  // A path was returned for "UserPlugins" above, yet its folder is absent: an answer does not
  // imply that the folder exists.
  EXPECT_FALSE(filetest::PathExists(data + L"\\plugins"));
  EXPECT_FALSE(filetest::PathExists(app + L"\\defaults"));
}

TEST_F(AppLocations, PluginFolderFromTheEnvironment) {
  {
    // Null removes the variable, so a value set on the machine cannot affect the result. The inner
    // scope puts the old state back before the second override saves it.
    EnvOverride unset(L"QRB_PLUGIN_PATH", nullptr);
    qvresult rv = KEL_OK;
    Location("EnvPlugins", &rv);
    EXPECT_EQ(KEL_E_FAIL, rv);
  }
  EnvOverride set(L"QRB_PLUGIN_PATH", (m_root / L"env-plugins").c_str());
  // The folder named by the variable was not created, so this single key is answered without
  // checking that it exists, unlike the entries of the plug-in list.
  EXPECT_EQ(m_root / L"env-plugins", PathFor("EnvPlugins"));
}

TEST_F(AppLocations, PluginListWalksThePathVariableThenTheKnownFolders) {
  // The variable is read once for the process, at the first list.
  const std::wstring a = m_root / L"a", b = m_root / L"b", c = m_root / L"c";
  // The value reads "a;b;;c": b is left out because it does not exist, and the empty part between
  // the two semicolons is skipped, so a and c remain. It must be set before anything in this
  // process asks for the list.
  EnvOverride path(L"QRB_PLUGIN_PATH", (a + L";" + b + L";;" + c).c_str());
  CreateDirectoryW(a.c_str(), nullptr);
  CreateDirectoryW(c.c_str(), nullptr);  // b does not exist
  CreateDirectoryW((m_root / L"app\\plugins").c_str(), nullptr);

  kelcore::InterfacePtr<qvIEnumerator> list;
  ASSERT_EQ(KEL_OK, m_service->Get("APluginsDL", qvIEnumerator::kIID, list.ReceiveVoid()));
  // The user's plug-in folder does not exist yet.
  EXPECT_EQ((std::vector<std::wstring>{a, c, m_root / L"app\\plugins"}), PathsOf(list.Get()));
  // The application provider's list ends the walk.
  for (const std::string& asked : m_places->asked) EXPECT_NE("list:APluginsDL", asked);
  // PathsOf has already walked the list to its end, so one more GetNext must fail instead of
  // repeating an element.
  kelcore::InterfacePtr<qvIBase> beyond;
  EXPECT_EQ(KEL_E_FAIL, list->GetNext(beyond.Receive()));

  // CreateDirectoryW makes one level only, so this depends on the first list having already made
  // the Quorbel folder. The next request finds the new folder, because each request builds its
  // list afresh.
  CreateDirectoryW((m_root / L"roaming\\Quorbel\\plugins").c_str(), nullptr);
  ASSERT_EQ(KEL_OK, m_service->Get("APluginsDL", qvIEnumerator::kIID, list.ReceiveVoid()));
  EXPECT_EQ((std::vector<std::wstring>{a, c, m_root / L"roaming\\Quorbel\\plugins",
                                       m_root / L"app\\plugins"}),
            PathsOf(list.Get()));

  // GetNext alone walks the list too.
  ASSERT_EQ(KEL_OK, m_service->Get("APluginsDL", qvIEnumerator::kIID, list.ReceiveVoid()));
  // HasMoreElements is not called on this new list, so GetNext may not rely on it to prepare the
  // next element.
  kelcore::InterfacePtr<qvIBase> element;
  ASSERT_EQ(KEL_OK, list->GetNext(element.Receive()));
  kelcore::InterfacePtr<qvIFile> file;
  ASSERT_EQ(KEL_OK, element->QueryInterface(qvIFile::kIID, file.ReceiveVoid()));
  EXPECT_EQ(a, PathOf(file.Get()));
}

// The program's folder comes before the profile's here, whereas the plug-in list puts the user's
// folder before the program's.
TEST_F(AppLocations, SearchPluginListAndUnknownLists) {
  // Removes the variable so that folders named on the machine running the test cannot appear in
  // the list.
  EnvOverride unset(L"QRB_SEARCH_ENGINE_PATH", nullptr);
  CreateDirectoryW((m_root / L"app\\searchplugins").c_str(), nullptr);
  CreateDirectoryW((m_root / L"profile\\searchplugins").c_str(), nullptr);
  kelcore::InterfacePtr<qvIEnumerator> list;
  ASSERT_EQ(KEL_OK, m_service->Get("SrchPluginsDL", qvIEnumerator::kIID, list.ReceiveVoid()));
  EXPECT_EQ((std::vector<std::wstring>{m_root / L"app\\searchplugins",
                                       m_root / L"profile\\searchplugins"}),
            PathsOf(list.Get()));

  EXPECT_EQ(KEL_E_FAIL, m_service->Get("NoSuchDL", qvIEnumerator::kIID, list.ReceiveVoid()));
  // The pointer still held the previous list before the failed call, so this checks that a failure
  // leaves it empty.
  EXPECT_FALSE(list);
}

// A service manager stand-in that hands out providers by contract ID.
class FakeServices final : public qvIServiceManager {
 public:
  std::map<std::string, qvIDirectoryProvider*> services;
  std::vector<std::string> asked;

  qvresult __stdcall QueryInterface(const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  // The object lives on the test's stack, so the counts are constant and no Release can delete it.
  uint32 __stdcall AddRef() override { return 1; }
  uint32 __stdcall Release() override { return 1; }
  qvresult __stdcall GetService(const qvID&, const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_FAIL;
  }
  qvresult __stdcall GetServiceByContractID(const char* id, const qvID& iid, void** out) override {
    // Recorded before the lookup, so IDs that lead to no provider show up in the list too.
    asked.push_back(id);
    *out = nullptr;
    auto it = services.find(id);
    if (it == services.end()) return KEL_E_SERVICE_NOT_AVAILABLE;
    // QueryInterface adds the reference that the caller receives, so the map's own pointer stays
    // uncounted.
    return it->second->QueryInterface(iid, out);
  }
  qvresult __stdcall IsServiceInstantiated(const qvID&, const qvID&, bool*) override {
    return KEL_E_NOTIMPL;
  }
  qvresult __stdcall IsServiceInstantiatedByContractID(const char*, const qvID&, bool*) override {
    return KEL_E_NOTIMPL;
  }
};

TEST(DirectoryProviderCategory, ProvidersNamedByContractIDAreRegistered) {
  FakeServices services;
  const char* ids[] = {"@test/missing;1", nullptr, "@test/places;1"};
  // Registration needs the global service, which has not been started yet. The exact list of IDs
  // checked below also shows that this early call asked for none of them.
  EXPECT_EQ(KEL_E_NOT_INITIALIZED, kelcore::RegisterDirectoryProviders(&services, ids, 3));

  TempFolder place;
  ASSERT_TRUE(place.Made());
  auto* provider = new TableProvider;
  provider->files["FromCategory"] = place / L"x";
  services.services["@test/places;1"] = provider;

  ASSERT_EQ(KEL_OK, kelcore::DirectoryServiceStartup());
  // Succeeds although the first ID has no provider and the second is null: the missing one is
  // asked for and passed over, and the null one is not asked for at all.
  EXPECT_EQ(KEL_OK, kelcore::RegisterDirectoryProviders(&services, ids, 3));
  EXPECT_EQ((std::vector<std::string>{"@test/missing;1", "@test/places;1"}), services.asked);
  kelcore::InterfacePtr<qvIFile> file;
  ASSERT_EQ(KEL_OK, kelcore::DirectoryService()->Get("FromCategory", qvIFile::kIID, file.ReceiveVoid()));
  EXPECT_EQ(place / L"x", PathOf(file.Get()));
  kelcore::DirectoryServiceShutdown();
  provider->Release();
}

}  // namespace
}  // namespace dirtest
