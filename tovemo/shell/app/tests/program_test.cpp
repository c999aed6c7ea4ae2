// tovemo.exe started as a user starts it, each time with a fresh user
// profile (the application-data folder pointed at a new folder for the
// length of a test), watched from outside: its windows, its exit code, its
// files, and its log (NSPR_LOG_MODULES=tovemo:4).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "instance_probe.h"
#include "skinpak/resource_ids.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cuts the test executable's path after its last backslash, so "C:\bin\test.exe" gives "C:\bin\".
// Callers append file names directly and rely on that trailing backslash.
std::wstring BinFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The process id keeps test processes that run at the same time apart, and the counter separates
// folders made by one process within the same clock tick. Like BinFolder, it returns the path with
// a trailing backslash.
std::wstring NewTempFolder(const wchar_t* tag) {
  static int counter = 0;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"tovemo-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(++counter) + L"-" + std::to_wstring(GetTickCount());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\";
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << bytes;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring SkinpakString(UINT id) {
  // Loaded as a data file, the module gives its resources without any of its code being run.
  HMODULE skinpak = LoadLibraryExW((BinFolder() + L"skinpak.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource itself in `text` and
  // returns its length. That text need not end in a null character, so the copy uses the length,
  // and it must be made before FreeLibrary unmaps the module.
  int length = skinpak ? LoadStringW(skinpak, id, reinterpret_cast<wchar_t*>(&text), 0) : 0;
  std::wstring result = length > 0 ? std::wstring(text, static_cast<size_t>(length)) : L"";
  if (skinpak) FreeLibrary(skinpak);
  return result;
}

std::string Utf8(const std::wstring& text) {
  // One UTF-16 unit needs at most three bytes in UTF-8, so four for each are enough. The extra
  // byte keeps the buffer non-empty for empty text, where the conversion returns 0 and the result
  // is cut to nothing.
  std::string utf8(text.size() * 4 + 1, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0],
                              static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return utf8;
}

std::wstring Text(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// The user's application-data folder, pointed elsewhere in the shell's
// registry for the length of a test; the program reads it at start.
class FreshProfile {
 public:
  FreshProfile() : m_appData(NewTempFolder(L"profile")) {
    for (Saved& s : m_saved) {
      // The size goes in as the buffer's capacity and comes back as the value's length in bytes,
      // which the destructor needs for writing it back. RRF_NOEXPAND keeps a value such as
      // "%USERPROFILE%\..." in its unexpanded form, so it can be restored as it was.
      s.found = RegGetValueW(HKEY_CURRENT_USER, s.key, L"AppData", RRF_RT_ANY | RRF_NOEXPAND, &s.type, s.data,
                             &(s.size = sizeof(s.data))) == ERROR_SUCCESS;
      // The registry value is written without the trailing backslash. Its size is in bytes and
      // includes the terminator: a path of 10 characters is stored as 22 bytes.
      const std::wstring path = m_appData.substr(0, m_appData.size() - 1);
      RegSetKeyValueW(HKEY_CURRENT_USER, s.key, L"AppData", REG_SZ, path.c_str(),
                      static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    }
  }
  // Puts back the saved value with its saved type, or deletes the value where none was found
  // before. As a destructor it also runs when a failed ASSERT leaves the test early.
  ~FreshProfile() {
    for (Saved& s : m_saved) {
      if (s.found)
        RegSetKeyValueW(HKEY_CURRENT_USER, s.key, L"AppData", s.type, s.data, s.size);
      else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, s.key, L"AppData");
    }
  }
  FreshProfile(const FreshProfile&) = delete;
  FreshProfile& operator=(const FreshProfile&) = delete;

  // "<AppData>\Tovemo\", made on demand.
  std::wstring TovemoFolder() const {
    std::wstring folder = m_appData + L"Tovemo\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
  }

 private:
  struct Saved {
    const wchar_t* key;
    bool found = false;
    DWORD type = 0;
    DWORD size = 0;
    BYTE data[2048] = {};
  };
  std::wstring m_appData;
  // Both keys are redirected, so that a lookup through either one leads to the new folder. The
  // initialisers give just the key; the other fields take their defaults.
  Saved m_saved[2] = {{L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"},
                      {L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"}};
};

// The request and the answer of one search: the caller fills in the process and the class name,
// and `window` stays null until a match is found.
struct Found {
  DWORD process;
  const wchar_t* className;
  HWND window;
};

// Returning FALSE ends the enumeration at the first match. EnumWindows then returns FALSE as well,
// so a caller has to look at `window` and not at that return value.
BOOL CALLBACK FindWindowOf(HWND window, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  if (owner == found->process && IsWindowVisible(window) && GetClassNameW(window, name, 64) &&
      std::wcscmp(name, found->className) == 0) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

// Owns one started process and its two handles. A zeroed m_info means that nothing was started,
// and the destructor then does nothing.
class Program {
 public:
  ~Program() {
    if (m_info.hProcess) {
      // A wait of 0 ms just asks whether the process is still running. One left over from a failed
      // test is ended here, so that it does not stay behind during the next test.
      if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_info.hProcess, 99);
      CloseHandle(m_info.hProcess);
      CloseHandle(m_info.hThread);
    }
  }
  // tovemo.exe of `folder`, in `workingFolder`, logging into `log` when given.
  bool Start(const std::wstring& folder, const std::wstring& workingFolder, const std::wstring& log = L"",
             const std::wstring& arguments = L"") {
    // The child copies this process's environment when it is created, so the two variables are set
    // just before that and removed right after it. A null value deletes a variable.
    SetEnvironmentVariableW(L"NSPR_LOG_MODULES", log.empty() ? nullptr : L"tovemo:4");
    SetEnvironmentVariableW(L"NSPR_LOG_FILE", log.empty() ? nullptr : log.c_str());
    // The quotes keep a folder with spaces in one piece. The string is not const because
    // CreateProcessW may write to the command line buffer.
    std::wstring commandLine = L"\"" + folder + L"tovemo.exe\"" + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    const bool started = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        workingFolder.c_str(), &si, &m_info) != 0;
    SetEnvironmentVariableW(L"NSPR_LOG_MODULES", nullptr);
    SetEnvironmentVariableW(L"NSPR_LOG_FILE", nullptr);
    return started;
  }
  // The exit code, or -1 when the process has not ended within `ms`.
  long ExitWithin(DWORD ms) {
    if (WaitForSingleObject(m_info.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(m_info.hProcess, &code);
    return static_cast<long>(code);
  }
  // A visible top-level window of the program of that class, waited for.
  HWND WindowOfClass(const wchar_t* className, DWORD ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    Found found = {m_info.dwProcessId, className, nullptr};
    for (;;) {
      EnumWindows(&FindWindowOf, reinterpret_cast<LPARAM>(&found));
      // The search comes before this test, so even a limit of 0 ms looks once. The loop also stops
      // when the process has ended, since no window can appear after that.
      if (found.window || Clock::now() >= end || ExitWithin(0) != -1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return found.window;
  }
  DWORD Id() const { return m_info.dwProcessId; }

 private:
  PROCESS_INFORMATION m_info = {};
};

// A program folder like the build's, without `missing`.
std::wstring ProgramFolderWithout(const wchar_t* missing) {
  const std::wstring from = BinFolder();
  const std::wstring to = NewTempFolder(L"program");
  const wchar_t* patterns[] = {L"*.dll", L"tovemo.exe", L"tovemo-service.ini"};
  for (const wchar_t* pattern : patterns) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((from + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      // File names are compared without regard to case, as Windows does, so "NET.DLL" on disk is
      // also left out for "net.dll".
      if (_wcsicmp(data.cFileName, missing) != 0)
        CopyFileW((from + data.cFileName).c_str(), (to + data.cFileName).c_str(), FALSE);
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  return to;
}

// A user's settings as a later start must find them again.
const std::string kUserSettings =
    "[network]\r\nusername=someone\r\npassword=00FF00FF\r\nsaved_username_count=1\r\nsaved_username_0=someone\r\n"
    "[hotkey]\r\nactivate_app=1620\r\n";

// In milliseconds. It is an upper bound: the waits return as soon as the process ends or the
// window appears.
constexpr DWORD kStartLimit = 60000;

// Pixel-free checks of the program's message box: its text, then OK.
std::wstring AnswerMessageBox(HWND box) {
  // 0xFFFF is the control id of the text in a standard message box.
  std::wstring text = Text(GetDlgItem(box, 0xFFFF));
  // Posted and not sent, so the test does not wait inside the box's own handling of the command.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return text;
}

}  // namespace

TEST(Program, ASecondStartBringsTheFirstForwardAndExitsWithZero) {
  for (const wchar_t* mode : {L"hidden", L"minimised"}) {
    SCOPED_TRACE(Utf8(mode));
    const std::wstring readyName = L"tovemo-program-test-ready-" + std::to_wstring(GetCurrentProcessId());
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    std::wstring commandLine = L"tovemo_first_instance_stand_in.exe " + readyName + L" " + mode;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION first = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &first));
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    CloseHandle(ready);
    HWND frame = FindWindowW(L"TovemoMainFrameWindow", nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(!IsWindowVisible(frame) || IsIconic(frame));

    {
      Program second;
      ASSERT_TRUE(second.Start(BinFolder(), BinFolder()));
      EXPECT_EQ(second.ExitWithin(kStartLimit), 0);
      EXPECT_EQ(second.WindowOfClass(L"TovemoSplashWindow", 0), nullptr);
    }
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_FALSE(IsIconic(frame));
    EXPECT_EQ(GetForegroundWindow(), frame);

    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(first.hProcess, &code);
    EXPECT_EQ(code, 10u) << "the stand-in's other window was probed";
    CloseHandle(first.hProcess);
    CloseHandle(first.hThread);
  }
}

TEST(Program, TheSplashShowsItsLabelsAndItsBarReachesFifty) {
  FreshProfile profile;
  const std::wstring log = NewTempFolder(L"log") + L"tovemo.log";
  Program program;
  ASSERT_TRUE(program.Start(BinFolder(), BinFolder(), log));
  // The log is read after the program has ended, when nothing more can be written to it.
  EXPECT_EQ(program.ExitWithin(kStartLimit), 0);

  const std::string lines = ReadBytes(log);
  // String 103 with the long version text.
  const std::string version = "Version 0.6.5 (build 1025)";
  EXPECT_NE(lines.find("[" + Utf8(SkinpakString(102)) + "] [" + version + "] [" + Utf8(SkinpakString(105)) + "]"),
            std::string::npos)
      << lines;
  const UINT steps[] = {43004, 43005, 43006, 43012};
  size_t at = 0;
  for (UINT id : steps) {
    const std::string label = Utf8(SkinpakString(43003)) + ": " + Utf8(SkinpakString(id));
    const size_t found = lines.find(label, at);
    EXPECT_NE(found, std::string::npos) << label << " in order in\n" << lines;
    // The next search starts at this match, so the labels must appear in the order of the list. A
    // label that is not found leaves the position alone, and the later ones are still checked.
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(lines.find("splash: finished with the bar at 50 of 50"), std::string::npos) << lines;

  // A loaded start-up saves the settings: the file exists now.
  EXPECT_TRUE(Exists(profile.TovemoFolder() + L"tovemo.ini"));
}

TEST(Program, AMissingModuleShowsItsMessageExitsWithOneAndLeavesTheSettingsAlone) {
  struct Case {
    const wchar_t* missing;
    std::wstring message;  // the start of the text
  };
  const std::wstring failed = SkinpakString(IDS_STARTUP_FAILED);
  const Case cases[] = {
      {L"skinpak.dll", L"Tovemo cannot start: its file skinpak.dll is missing"},
      {L"net.dll", failed.substr(0, failed.find(L'%'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.missing));
    ASSERT_FALSE(c.message.empty());
    FreshProfile profile;
    const std::wstring ini = profile.TovemoFolder() + L"tovemo.ini";
    // The settings are there before the start, so the comparison at the end shows that the failed
    // start left the file the same byte for byte.
    WriteBytes(ini, kUserSettings);
    const std::wstring folder = ProgramFolderWithout(c.missing);
    // A copy planted in the working folder is not taken in its place.
    const std::wstring working = NewTempFolder(L"working");
    CopyFileW((BinFolder() + c.missing).c_str(), (working + c.missing).c_str(), FALSE);

    Program program;
    ASSERT_TRUE(program.Start(folder, working));
    HWND box = program.WindowOfClass(L"#32770", kStartLimit);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(AnswerMessageBox(box).substr(0, c.message.size()), c.message);
    EXPECT_EQ(program.ExitWithin(kStartLimit), 1);
    EXPECT_EQ(ReadBytes(ini), kUserSettings);
  }
}

TEST(Program, ADamagedDatabaseBringsTheChoiceAndCancelEndsQuietly) {
  FreshProfile profile;
  const std::wstring database = profile.TovemoFolder() + L"repository.db";
  // An SQLite database begins with the text "SQLite format 3", so 4096 bytes of 0x5A cannot be
  // taken for one.
  const std::string garbage(4096, '\x5A');
  WriteBytes(database, garbage);
  WriteBytes(profile.TovemoFolder() + L"tovemo.ini", kUserSettings);

  Program program;
  ASSERT_TRUE(program.Start(BinFolder(), BinFolder()));
  HWND dialog = program.WindowOfClass(L"#32770", kStartLimit);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(GetDlgItem(dialog, IDC_STARTUP_STATE), nullptr) << "not the start-up choice";
  // The state texts have consecutive ids, so 3 added to the first gives the text of state 3.
  EXPECT_EQ(Text(GetDlgItem(dialog, IDC_STARTUP_STATE)), SkinpakString(IDS_STARTUP_STATE0 + 3));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_STARTUP_ACTION0)));  // no upgrade of a damaged file
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_STARTUP_ACTION2)));   // start empty

  // The splash stays behind it with its labels.
  HWND splash = program.WindowOfClass(L"TovemoSplashWindow", 0);
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(Text(GetDlgItem(splash, 1001)), SkinpakString(43003) + L": " + SkinpakString(43007));
  // PBM_GETPOS carries no pointers, so it can be sent to a control of another process. A position
  // between 8 and 50 shows that the start-up had moved on but not finished when the dialog came
  // up.
  const LRESULT position = SendMessageW(GetDlgItem(splash, 1002), PBM_GETPOS, 0, 0);
  EXPECT_GT(position, 8);
  EXPECT_LT(position, 50);

  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  const auto end = Clock::now() + std::chrono::milliseconds(kStartLimit);
  long code = -1;
  while (code == -1 && Clock::now() < end) {
    HWND box = program.WindowOfClass(L"#32770", 50);
    // The choice dialog may still be closing and has the same window class, so it is not counted.
    // Any other box fails the test and is answered with OK, so that the program can go on to its
    // end.
    if (box && box != dialog) {
      ADD_FAILURE() << "a message after Cancel: " << Utf8(AnswerMessageBox(box));
    }
    code = program.ExitWithin(50);
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(ReadBytes(database), garbage);  // nothing was done to it
}

TEST(Program, AnActionChosenForADamagedDatabaseLetsTheStartUpGoOn) {
  FreshProfile profile;
  const std::wstring database = profile.TovemoFolder() + L"repository.db";
  WriteBytes(database, std::string(4096, '\x5A'));
  const std::wstring log = NewTempFolder(L"log") + L"tovemo.log";

  Program program;
  ASSERT_TRUE(program.Start(BinFolder(), BinFolder(), log));
  HWND dialog = program.WindowOfClass(L"#32770", kStartLimit);
  ASSERT_NE(dialog, nullptr);
  // The click is sent, so the choice has been made by the time the posted OK is handled.
  SendMessageW(GetDlgItem(dialog, IDC_STARTUP_ACTION2), BM_CLICK, 0, 0);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.ExitWithin(kStartLimit), 0);
  EXPECT_NE(ReadBytes(log).find("splash: finished with the bar at 50 of 50"), std::string::npos);

  // The damaged file was moved aside, and a new database is in its place.
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((database + L".damaged*").c_str(), &data);
  EXPECT_NE(find, INVALID_HANDLE_VALUE);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  // The file header is 16 bytes long with a null character at the end; comparing 15 leaves that
  // out.
  EXPECT_EQ(ReadBytes(database).substr(0, 15), "SQLite format 3");
}
