// The directory service makes nothing inside the Windows folder, and the
// program folder and "AppData" keep characters outside the ANSI code page.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "directory_test_support.h"

namespace dirtest {
namespace {

using DirectoryMended = ServiceFixture;

// Tries three application-data folders against five keys, so fifteen lookups must fail, and then
// checks the disk, since a failed lookup could still have left a folder behind.
TEST_F(DirectoryMended, ProductDataFolderIsNeverMadeInsideTheWindowsFolder) {
  const std::wstring windows = PathFor("WinD");
  const std::wstring system = PathFor("SysD");
  // The folder must be absent beforehand, or the same checks at the end could not tell an old
  // folder from one made by a lookup.
  ASSERT_FALSE(filetest::PathExists(windows + L"\\Quorbel"));
  ASSERT_FALSE(filetest::PathExists(system + L"\\Quorbel"));
  TempFolder temp;
  ASSERT_TRUE(temp.Made());

  // An application-data folder that is the Windows folder, lies inside it,
  // or is missing (where the Windows folder used to stand in for it).
  const std::wstring answers[] = {windows, system, temp / L"missing"};
  for (const std::wstring& appData : answers) {
    // Each round gets its own service because the provider's answers are persistent and therefore
    // cached; a shared service could answer from the previous round's folder.
    kelcore::InterfacePtr<kelcore::qvDirectoryService> service;
    ASSERT_EQ(KEL_OK, kelcore::qvDirectoryService::Create(service.Receive()));
    auto* provider = new TableProvider;
    provider->files["AppData"] = appData;
    // Both keys get the same folder because "DefProfLRt" is built under "LocalAppData", while the
    // other four keys are built under "AppData".
    provider->files["LocalAppData"] = appData;
    ASSERT_EQ(KEL_OK, service->RegisterProvider(provider));
    provider->Release();

    for (const char* key : {"AppRegD", "AppRegF", "DefProfRt", "DefProfLRt", "UserPlugins"}) {
      kelcore::InterfacePtr<qvIFile> file;
      EXPECT_EQ(KEL_E_FAIL, service->Get(key, qvIFile::kIID, file.ReceiveVoid()))
          << key << " over " << filetest::Narrow(appData);
    }
  }
  EXPECT_FALSE(filetest::PathExists(windows + L"\\Quorbel"));
  EXPECT_FALSE(filetest::PathExists(system + L"\\Quorbel"));
  EXPECT_FALSE(filetest::PathExists(temp / L"missing"));
}

// Points the user's application-data folder somewhere else in the shell's
// registry for the length of a test.
class AppDataOverride {
 public:
  explicit AppDataOverride(const std::wstring& path) {
    m_saved[0].key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    m_saved[1].key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    for (Saved& s : m_saved) {
      // RRF_NOEXPAND reads a value such as %USERPROFILE%\... unexpanded, so the destructor can
      // write back the same text. The size is both input and output, so it is set to the buffer
      // size before each call and holds the stored length afterwards.
      s.found = RegGetValueW(HKEY_CURRENT_USER, s.key, L"AppData", RRF_RT_ANY | RRF_NOEXPAND,
                             &s.type, s.data, &(s.size = sizeof(s.data))) == ERROR_SUCCESS;
    }
    // Only the first key is written, and only after both old values are saved. The byte count
    // includes the terminating null: a path of 10 characters gives (10 + 1) * 2 = 22 bytes.
    m_set =
        RegSetKeyValueW(HKEY_CURRENT_USER, m_saved[0].key, L"AppData", REG_SZ, path.c_str(),
                        static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  // Runs on a failed assertion too, because the object lives on the test's stack. A value that was
  // not found before is deleted rather than written back empty.
  ~AppDataOverride() {
    for (Saved& s : m_saved) {
      if (s.found)
        RegSetKeyValueW(HKEY_CURRENT_USER, s.key, L"AppData", s.type, s.data, s.size);
      else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, s.key, L"AppData");
    }
  }
  bool Set() const { return m_set; }

 private:
  // The registry type is kept with the bytes, because an expandable string written back as a plain
  // one would no longer have its variables expanded.
  struct Saved {
    const wchar_t* key;
    bool found = false;
    DWORD type = 0;
    DWORD size = 0;
    BYTE data[2048] = {};
  };
  Saved m_saved[2];
  bool m_set = false;
};

TEST_F(DirectoryMended, AppDataOutsideTheAnsiCodePage) {
  TempFolder temp;
  ASSERT_TRUE(temp.Made());
  // Mixes accented Greek with Japanese so that one legacy code page is unlikely to hold it all.
  // Where the ANSI code page is UTF-8 the next assertion stops the test.
  const std::wstring appData = temp / L"\u03A9\u03BC\u03AD\u03B3\u03B1-\u65E5\u672C";
  ASSERT_TRUE(OutsideAnsiCodePage(appData));
  AppDataOverride shell(appData);
  ASSERT_TRUE(shell.Set());
  wchar_t check[MAX_PATH];
  // The temporary folder holds no such subfolder yet, so CSIDL_FLAG_CREATE makes it here, before
  // the service is asked for it.
  ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, check));
  ASSERT_EQ(appData, std::wstring(check)) << "the shell does not take the override";

  for (bool lookedUp : {true, false}) {
    // The first pass uses the folder lookup loaded by the fixture's SetUp; the second unloads it
    // and expects the same path without it. TearDown calls the shutdown once more, so a repeated
    // call has to be harmless.
    if (!lookedUp) kelcore::SpecialFoldersShutdown();
    kelcore::InterfacePtr<kelcore::qvDirectoryService> service;
    ASSERT_EQ(KEL_OK, kelcore::qvDirectoryService::Create(service.Receive()));
    kelcore::InterfacePtr<qvIFile> file;
    ASSERT_EQ(KEL_OK, service->Get("AppData", qvIFile::kIID, file.ReceiveVoid()));
    EXPECT_EQ(appData, PathOf(file.Get()));
    ASSERT_EQ(KEL_OK, service->Get("AppRegD", qvIFile::kIID, file.ReceiveVoid()));
    EXPECT_EQ(appData + L"\\Quorbel", PathOf(file.Get()));
    EXPECT_TRUE(filetest::IsDirectoryOnDisk(appData + L"\\Quorbel"));
  }
}

// Run only as the child of the next test, from a copy of this program in a
// folder whose name the ANSI code page cannot hold: writes the answer for
// "CurProcD" (UTF-16) to the file named by KEL_TEST_RESULT_FILE.
TEST(ProgramFolderChild, DISABLED_WritesItsProgramFolder) {
  wchar_t result[MAX_PATH * 2];
  ASSERT_GT(GetEnvironmentVariableW(L"KEL_TEST_RESULT_FILE", result, MAX_PATH * 2), 0u);
  kelcore::InterfacePtr<kelcore::qvDirectoryService> service;
  ASSERT_EQ(KEL_OK, kelcore::qvDirectoryService::Create(service.Receive()));
  kelcore::InterfacePtr<qvIFile> file;
  ASSERT_EQ(KEL_OK, service->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid()));
  const std::wstring path = PathOf(file.Get());
  // Writes the UTF-16 units without a terminating null, two bytes each; the parent test divides
  // the byte count by two to get the length back.
  ASSERT_TRUE(filetest::WriteBytes(
      result, std::string(reinterpret_cast<const char*>(path.data()), path.size() * 2)));
}

// Copies the running program into the specially named folder, runs the copy with a filter for the
// child test above, and compares the folder the child wrote to the result file with the real one.
TEST(ProgramFolder, OutsideTheAnsiCodePage) {
  TempFolder temp;
  ASSERT_TRUE(temp.Made());
  const std::wstring bin = temp / L"\u03A9\u03BC\u03AD\u03B3\u03B1-\u65E5\u672C-bin";
  ASSERT_TRUE(OutsideAnsiCodePage(bin));
  ASSERT_TRUE(CreateDirectoryW(bin.c_str(), nullptr));

  // This program and the DLLs beside it, copied.
  wchar_t self[MAX_PATH * 2];
  const std::wstring selfPath(self, GetModuleFileNameW(nullptr, self, MAX_PATH * 2));
  const std::wstring selfFolder = ExecutableFolder();
  // The cut keeps the leading backslash: for "C:\t\a.exe" in the folder "C:\t", the remainder
  // after 4 characters is "\a.exe", which is appended to the new folder.
  const std::wstring copy = bin + selfPath.substr(selfFolder.size());
  ASSERT_TRUE(CopyFileW(selfPath.c_str(), copy.c_str(), FALSE));
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((selfFolder + L"\\*.dll").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  do {
    ASSERT_TRUE(CopyFileW((selfFolder + L"\\" + found.cFileName).c_str(),
                          (bin + L"\\" + found.cFileName).c_str(), FALSE));
  } while (FindNextFileW(find, &found));
  FindClose(find);

  const std::wstring resultFile = temp / L"result.bin";
  // The child inherits this variable because CreateProcessW gets a null environment block, so the
  // override must be in place before the process starts.
  EnvOverride result(L"KEL_TEST_RESULT_FILE", resultFile.c_str());
  std::wstring command = L"\"" + copy +
                         L"\" --gtest_also_run_disabled_tests"
                         L" --gtest_filter=ProgramFolderChild.DISABLED_WritesItsProgramFolder";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command-line buffer, so it gets the string's own modifiable
  // storage and not a constant.
  ASSERT_TRUE(CreateProcessW(copy.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             bin.c_str(), &startup, &process));
  const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  // A child that hangs is ended, and both handles are closed, before the first assertion, because
  // a failed ASSERT returns at once and would skip the clean-up.
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_EQ(WAIT_OBJECT_0, waited) << "the child did not end in time";
  EXPECT_EQ(0u, exitCode);

  const std::string bytes = filetest::ReadBytes(resultFile);
  const std::wstring answer(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  EXPECT_EQ(bin, answer);
}

}  // namespace
}  // namespace dirtest
