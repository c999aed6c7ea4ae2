// The service's own keys: the program folder and what is built on it, the
// system and shell folders, "Home", the cache rules and unknown keys.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "directory_test_support.h"

namespace dirtest {
namespace {

// Asks Windows directly for the expected path, creating the folder if it does not exist. The text
// returned on failure can equal no real path, so a failed lookup makes the comparison fail instead
// of matching an empty answer.
std::wstring ShellFolder(int csidl) {
  wchar_t buffer[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, buffer)))
    return L"<no folder>";
  return Trimmed(buffer);
}

// A file that does not offer qvILocalFile answers false, the same as one that does not follow
// links.
bool FollowsLinks(qvIFile* file) {
  kelcore::InterfacePtr<qvILocalFile> local;
  bool follow = false;
  if (file->QueryInterface(qvILocalFile::kIID, local.ReceiveVoid()) >= 0)
    local->GetFollowLinks(&follow);
  return follow;
}

using DirectoryKeys = ServiceFixture;

TEST_F(DirectoryKeys, ProgramFolderAndTheLocationsBuiltOnIt) {
  const std::wstring bin = ExecutableFolder();
  const struct {
    const char* key;
    std::wstring path;
  } cases[] = {
      {"XCurProcD", bin},
      {"CurProcD", bin},
      {"VytD", bin},
      {"ComsD", bin + L"\\components"},
      {"ComRegF", bin + L"\\components\\compreg.dat"},
      {"WenkRegF", bin + L"\\components\\wenk.dat"},
      {"VytComsD", bin + L"\\components"},
  };
  for (const auto& c : cases) {
    kelcore::InterfacePtr<qvIFile> file = Location(c.key);
    ASSERT_TRUE(file) << c.key;
    EXPECT_EQ(c.path, PathOf(file.Get())) << c.key;
    // Locations built on the program folder do not follow links, unlike the system folders tested
    // further down.
    EXPECT_FALSE(FollowsLinks(file.Get())) << c.key;
  }
}

TEST_F(DirectoryKeys, BinFolderSetByTheHostIsTheProgramFolder) {
  TempFolder bin;
  ASSERT_TRUE(bin.Made());
  auto folder = filetest::NewFile(bin.Path());
  // The folder is set before the first lookup. Once CurProcD has been answered it is cached, and a
  // folder set later would not move it.
  ASSERT_EQ(KEL_OK, m_service->Set("QrbBinD", folder.Get()));
  EXPECT_EQ(bin.Path(), PathFor("CurProcD"));
  // The derived locations move with the program folder. Only paths are compared, so the registry
  // file need not exist.
  EXPECT_EQ(bin / L"components\\compreg.dat", PathFor("ComRegF"));
}

TEST_F(DirectoryKeys, AnswersAreFreshClonesOfTheCachedLocation) {
  kelcore::InterfacePtr<qvIFile> first = Location("CurProcD");
  kelcore::InterfacePtr<qvIFile> second = Location("CurProcD");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_EQ(PathOf(first.Get()), PathOf(second.Get()));

  filetest::WText name(L"changed");
  // Appending changes the caller's own object. If the service handed out its cached file, the next
  // answer and `second` would both gain the extra name.
  ASSERT_EQ(KEL_OK, first->Append(name.Get()));
  EXPECT_EQ(ExecutableFolder(), PathFor("CurProcD"));
  EXPECT_EQ(ExecutableFolder(), PathOf(second.Get()));
}

TEST_F(DirectoryKeys, SetNeverOverwritesACachedKey) {
  const std::wstring temp = PathFor("TmpD");  // cached now
  TempFolder other;
  ASSERT_TRUE(other.Made());
  auto file = filetest::NewFile(other.Path());

  // The lookup above has already filled the cache, so Set is refused and the old path stays. The
  // key has to be undefined first, and a lookup between Undefine and Set would fill the cache
  // again.
  EXPECT_EQ(KEL_E_FAIL, m_service->Set("TmpD", file.Get()));
  EXPECT_EQ(temp, PathFor("TmpD"));
  EXPECT_EQ(KEL_OK, m_service->Undefine("TmpD"));
  // The second Undefine fails because the first one already removed the entry.
  EXPECT_EQ(KEL_E_FAIL, m_service->Undefine("TmpD"));
  EXPECT_EQ(KEL_OK, m_service->Set("TmpD", file.Get()));
  EXPECT_EQ(other.Path(), PathFor("TmpD"));

  // The cache holds a clone: changing the file set does not move the key.
  filetest::WText name(L"later");
  file->Append(name.Get());
  EXPECT_EQ(other.Path(), PathFor("TmpD"));

  // Values must be files.
  EXPECT_EQ(KEL_E_FAIL, m_service->Set("NullValue", nullptr));
  // The service itself serves as an object that is valid but is no file.
  kelcore::InterfacePtr<qvIDirectoryService> notAFile;
  m_service->QueryInterface(qvIDirectoryService::kIID, notAFile.ReceiveVoid());
  EXPECT_EQ(KEL_E_FAIL, m_service->Set("NotAFile", notAFile.Get()));
}

// The expected paths come straight from Windows. One buffer serves all four calls, so each result
// is copied out before the next call overwrites it. Trimmed is needed because GetTempPathW ends
// its path with a backslash.
TEST_F(DirectoryKeys, SystemFolders) {
  wchar_t buffer[MAX_PATH * 2];
  GetTempPathW(MAX_PATH * 2, buffer);
  const std::wstring temp = Trimmed(buffer);
  GetWindowsDirectoryW(buffer, MAX_PATH * 2);
  const std::wstring windows = Trimmed(buffer);
  GetSystemDirectoryW(buffer, MAX_PATH * 2);
  const std::wstring system = Trimmed(buffer);
  GetCurrentDirectoryW(MAX_PATH * 2, buffer);
  const std::wstring working = Trimmed(buffer);

  const struct {
    const char* key;
    std::wstring path;
  } cases[] = {
      {"TmpD", temp},        {"WinD", windows}, {"SysD", system}, {"DrvD", windows.substr(0, 2)},
      {"CurWorkD", working},
  };
  // DrvD is the first two characters of the Windows folder, the drive letter and colon without a
  // backslash.
  for (const auto& c : cases) {
    kelcore::InterfacePtr<qvIFile> file = Location(c.key);
    ASSERT_TRUE(file) << c.key;
    EXPECT_EQ(c.path, PathOf(file.Get())) << c.key;
    EXPECT_TRUE(FollowsLinks(file.Get())) << c.key;
  }
}

TEST_F(DirectoryKeys, ShellFoldersWithAndWithoutTheLookedUpFunction) {
  const struct {
    const char* key;
    int csidl;
  } cases[] = {
      {"AppData", CSIDL_APPDATA},
      {"LocalAppData", CSIDL_LOCAL_APPDATA},
      {"Desk", CSIDL_DESKTOPDIRECTORY},
      {"Pers", CSIDL_PERSONAL},
      {"Fnts", CSIDL_FONTS},
      {"ProgF", CSIDL_PROGRAM_FILES},
      {"CmPrgs", CSIDL_COMMON_PROGRAMS},
      // Two rows share each of these texts; the first row answers.
      {"Strt", CSIDL_STARTUP},
      {"CmStrt", CSIDL_COMMON_STARTMENU},
  };
  // The order of the passes matters: the shutdown stays in effect, so the pass that uses the
  // looked-up function has to come first.
  for (bool lookedUp : {true, false}) {
    if (!lookedUp) kelcore::SpecialFoldersShutdown();  // item lists from here on
    // Each pass makes its own service, or the second would be answered from the cache of the first
    // and never reach the item lists.
    kelcore::InterfacePtr<kelcore::qvDirectoryService> service;
    ASSERT_EQ(KEL_OK, kelcore::qvDirectoryService::Create(service.Receive()));
    for (const auto& c : cases) {
      kelcore::InterfacePtr<qvIFile> file;
      ASSERT_EQ(KEL_OK, service->Get(c.key, qvIFile::kIID, file.ReceiveVoid()))
          << c.key << (lookedUp ? "" : " from item lists");
      EXPECT_EQ(ShellFolder(c.csidl), PathOf(file.Get())) << c.key;
    }
  }
}

// HOME wins over the other two variables. Without it, HOMEDRIVE and HOMEPATH are joined, and a
// drive alone is enough. A path without a drive is ignored and the desktop folder is the answer.
TEST_F(DirectoryKeys, HomeFromTheEnvironment) {
  TempFolder home;
  ASSERT_TRUE(home.Made());
  // With the drive in front this path has 303 characters, more than the 260 of MAX_PATH, and the
  // lookup must fail instead of cutting it.
  const std::wstring longPath = L"\\" + std::wstring(300, L'x');
  const struct {
    const wchar_t* home;
    const wchar_t* drive;
    const wchar_t* path;
    qvresult result;
    std::wstring expected;
  } cases[] = {
      {nullptr, L"C:", L"\\Users\\x", KEL_OK, L"C:\\Users\\x"},
      {nullptr, L"D:", nullptr, KEL_OK, L"D:"},
      {home.Path().c_str(), L"C:", L"\\Users\\x", KEL_OK, home.Path()},
      {nullptr, nullptr, L"\\Users\\x", KEL_OK, ShellFolder(CSIDL_DESKTOP)},
      {nullptr, L"C:", longPath.c_str(), KEL_E_NOT_AVAILABLE, L""},
  };
  for (const auto& c : cases) {
    // The variables have to be in place before the service is asked, since the first answer is the
    // one it keeps.
    EnvOverride h(L"HOME", c.home), d(L"HOMEDRIVE", c.drive), p(L"HOMEPATH", c.path);
    kelcore::InterfacePtr<kelcore::qvDirectoryService> service;  // "Home" is cached, so one service per case
    ASSERT_EQ(KEL_OK, kelcore::qvDirectoryService::Create(service.Receive()));
    // The system table's own answer, then the service's (which has only
    // "failed" for a key nobody answers).
    kelcore::InterfacePtr<qvIFile> file;
    bool persistent = false;
    EXPECT_EQ(c.result, service->GetFile("Home", &persistent, file.Receive()))
        << testing::PrintToString(c.expected);
    const qvresult rv = service->Get("Home", qvIFile::kIID, file.ReceiveVoid());
    // The exact reason is lost on the way through Get: KEL_E_NOT_AVAILABLE from the table becomes
    // KEL_E_FAIL.
    EXPECT_EQ(KEL_SUCCEEDED(c.result) ? KEL_OK : KEL_E_FAIL, rv);
    if (KEL_SUCCEEDED(rv) && file) {
      EXPECT_EQ(c.expected, PathOf(file.Get()));
    }
  }
}

TEST_F(DirectoryKeys, UnknownKeyFailsButHasAnswersFalse) {
  // The result starts as success, and `has` below starts as true, so the expected values can only
  // come from the calls.
  qvresult rv = KEL_OK;
  kelcore::InterfacePtr<qvIFile> file = Location("NoSuchKey", &rv);
  EXPECT_EQ(KEL_E_FAIL, rv);
  EXPECT_FALSE(file);
  // Keys compare exactly.
  Location("curprocd", &rv);
  EXPECT_EQ(KEL_E_FAIL, rv);

  bool has = true;
  EXPECT_EQ(KEL_OK, m_service->Has("NoSuchKey", &has));
  EXPECT_FALSE(has);
  // Has answers true for a key that was not looked up before in this test, so it does not depend
  // on the cache alone.
  EXPECT_EQ(KEL_OK, m_service->Has("TmpD", &has));
  EXPECT_TRUE(has);

  // The service's own provider has no lists.
  kelcore::InterfacePtr<qvIEnumerator> list;
  EXPECT_EQ(KEL_E_FAIL, m_service->Get("CurProcD", qvIEnumerator::kIID, list.ReceiveVoid()));
  EXPECT_EQ(KEL_E_FAIL, m_service->GetFiles("CurProcD", list.Receive()));
  EXPECT_FALSE(list);
  // A null result pointer has its own error, distinct from the failure for a key without a list.
  EXPECT_EQ(KEL_E_POINTER, m_service->GetFiles("CurProcD", nullptr));
  uint32 count = 0;
  char** keys = nullptr;
  EXPECT_EQ(KEL_E_NOTIMPL, m_service->GetKeys(&count, &keys));
}

// Follows the process-wide service through its life: before start-up, running, replaced by a
// second start-up, and shut down. The steps depend on each other and on no service running at the
// beginning.
TEST(DirectoryServiceSingleton, ConstructorAnswersTheProcessService) {
  kelcore::InterfacePtr<qvIBase> base;
  EXPECT_EQ(KEL_E_NOT_INITIALIZED, kelcore::DirectoryServiceConstructor(nullptr, qvIBase::kIID, base.ReceiveVoid()));
  // The null result pointer is reported even though no service exists yet, so that check comes
  // before the one for start-up.
  EXPECT_EQ(KEL_E_POINTER, kelcore::DirectoryServiceConstructor(nullptr, qvIBase::kIID, nullptr));

  ASSERT_EQ(KEL_OK, kelcore::DirectoryServiceStartup());
  // The cast goes through qvIProperties because the service reaches qvIBase along several
  // interfaces, and a direct conversion would be ambiguous.
  qvIBase* outer = static_cast<qvIProperties*>(kelcore::DirectoryService());
  EXPECT_EQ(KEL_E_NOAGGREGATION, kelcore::DirectoryServiceConstructor(outer, qvIBase::kIID, base.ReceiveVoid()));
  EXPECT_FALSE(base);

  kelcore::InterfacePtr<qvIProperties> properties;
  kelcore::InterfacePtr<qvIDirectoryService> directory;
  kelcore::InterfacePtr<qvIDirectoryProvider> provider;
  kelcore::InterfacePtr<qvIDirectoryListProvider> listProvider;
  kelcore::InterfacePtr<qvIFile> file;
  ASSERT_EQ(KEL_OK, kelcore::DirectoryServiceConstructor(nullptr, qvIBase::kIID, base.ReceiveVoid()));
  ASSERT_EQ(KEL_OK, kelcore::DirectoryServiceConstructor(nullptr, qvIProperties::kIID, properties.ReceiveVoid()));
  ASSERT_EQ(KEL_OK, base->QueryInterface(qvIDirectoryService::kIID, directory.ReceiveVoid()));
  ASSERT_EQ(KEL_OK, base->QueryInterface(qvIDirectoryProvider::kIID, provider.ReceiveVoid()));
  ASSERT_EQ(KEL_OK,
            base->QueryInterface(qvIDirectoryListProvider::kIID, listProvider.ReceiveVoid()));
  EXPECT_EQ(KEL_E_NOINTERFACE, base->QueryInterface(qvIFile::kIID, file.ReceiveVoid()));
  // The base interface is the properties interface.
  EXPECT_EQ(static_cast<void*>(base.Get()), static_cast<void*>(properties.Get()));
  // The addresses are compared as void pointers because one object has a different address for
  // each separate interface base. The two provider interfaces share one, and asking for the base
  // interface must lead to the properties address.
  EXPECT_NE(static_cast<void*>(base.Get()), static_cast<void*>(directory.Get()));
  EXPECT_EQ(static_cast<void*>(provider.Get()), static_cast<void*>(listProvider.Get()));
  // Start-up has already initialised the service, and calling Init again must do no harm.
  EXPECT_EQ(KEL_OK, directory->Init());

  kelcore::InterfacePtr<qvIFile> bin;
  ASSERT_EQ(KEL_OK, properties->Get("CurProcD", qvIFile::kIID, bin.ReceiveVoid()));
  EXPECT_EQ(ExecutableFolder(), PathOf(bin.Get()));

  // A second start-up replaces the service; holders keep the old one.
  ASSERT_EQ(KEL_OK, kelcore::DirectoryServiceStartup());
  kelcore::InterfacePtr<qvIProperties> second;
  ASSERT_EQ(KEL_OK, kelcore::DirectoryServiceConstructor(nullptr, qvIProperties::kIID, second.ReceiveVoid()));
  EXPECT_NE(properties.Get(), second.Get());
  bool has = false;
  // `properties` still refers to the first service, which has to keep answering after it was
  // replaced.
  EXPECT_EQ(KEL_OK, properties->Has("TmpD", &has));
  EXPECT_TRUE(has);

  kelcore::DirectoryServiceShutdown();
  // The process pointer is cleared although this test still holds references to both services, and
  // new requests fail as they did before start-up.
  EXPECT_EQ(nullptr, kelcore::DirectoryService());
  kelcore::InterfacePtr<qvIBase> after;
  EXPECT_EQ(KEL_E_NOT_INITIALIZED, kelcore::DirectoryServiceConstructor(nullptr, qvIBase::kIID, after.ReceiveVoid()));
}

}  // namespace
}  // namespace dirtest
