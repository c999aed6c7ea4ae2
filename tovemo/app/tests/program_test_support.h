// What the tests of tovemo.exe share: the program folder and fresh user
// profiles, the program started as a user starts it and watched from
// outside, and small file and text helpers.
#pragma once

#include <windows.h>

#include <chrono>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace programtest {


using Clock = std::chrono::steady_clock;

inline std::wstring BinFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// "<folder>\\": a path to write into with a file name after it.
inline std::wstring WithSlash(const testsupport::TempFolder& folder) { return folder.Path() + L"\\"; }

inline std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << bytes;
}

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline std::wstring SkinpakString(UINT id) {
  HMODULE skinpak = LoadLibraryExW((BinFolder() + L"skinpak.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  const wchar_t* text = nullptr;
  int length = skinpak ? LoadStringW(skinpak, id, reinterpret_cast<wchar_t*>(&text), 0) : 0;
  std::wstring result = length > 0 ? std::wstring(text, static_cast<size_t>(length)) : L"";
  if (skinpak) FreeLibrary(skinpak);
  return result;
}

inline std::string Utf8(const std::wstring& text) {
  std::string utf8(text.size() * 4 + 1, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0],
                              static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return utf8;
}

inline std::wstring Text(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// The user's application-data folder, pointed elsewhere in the shell's
// registry for the length of a test; the program reads it at start.
class FreshProfile {
 public:
  FreshProfile() : m_appData(WithSlash(m_folder)) {
    for (Saved& s : m_saved) {
      s.found = RegGetValueW(HKEY_CURRENT_USER, s.key, L"AppData", RRF_RT_ANY | RRF_NOEXPAND, &s.type, s.data,
                             &(s.size = sizeof(s.data))) == ERROR_SUCCESS;
      const std::wstring path = m_appData.substr(0, m_appData.size() - 1);
      RegSetKeyValueW(HKEY_CURRENT_USER, s.key, L"AppData", REG_SZ, path.c_str(),
                      static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    }
  }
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
  testsupport::TempFolder m_folder;  // removed after the registry is put back
  std::wstring m_appData;
  Saved m_saved[2] = {{L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"},
                      {L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"}};
};

struct Found {
  DWORD process;
  const wchar_t* className;
  HWND window;
};

inline BOOL CALLBACK FindWindowOf(HWND window, LPARAM param) {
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

class Program {
 public:
  ~Program() {
    if (m_info.hProcess) {
      if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_info.hProcess, 99);
        // Its files are let go only once it has ended; its folders go next.
        WaitForSingleObject(m_info.hProcess, 10000);
      }
      CloseHandle(m_info.hProcess);
      CloseHandle(m_info.hThread);
    }
  }
  // tovemo.exe of `folder`, in `workingFolder`, logging into `log` when given.
  // `showState` (when not -1) is the show state the program is started with.
  bool Start(const std::wstring& folder, const std::wstring& workingFolder, const std::wstring& log = L"",
             const std::wstring& arguments = L"", int showState = -1) {
    SetEnvironmentVariableW(L"NSPR_LOG_MODULES", log.empty() ? nullptr : L"tovemo:4");
    SetEnvironmentVariableW(L"NSPR_LOG_FILE", log.empty() ? nullptr : log.c_str());
    std::wstring commandLine = L"\"" + folder + L"tovemo.exe\"" + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    if (showState != -1) {
      si.dwFlags = STARTF_USESHOWWINDOW;
      si.wShowWindow = static_cast<WORD>(showState);
    }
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
      if (found.window || Clock::now() >= end || ExitWithin(0) != -1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return found.window;
  }
  DWORD Id() const { return m_info.dwProcessId; }
  // Any top-level window of the program of that class, shown or not.
  HWND AnyWindowOfClass(const wchar_t* className) const {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, className, nullptr))) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == m_info.dwProcessId) return window;
    }
    return nullptr;
  }

 private:
  PROCESS_INFORMATION m_info = {};
};

// A program folder like the build's, without `missing`, made in `into`
// (which removes it when it goes).
inline std::wstring ProgramFolderWithout(const testsupport::TempFolder& into, const wchar_t* missing) {
  const std::wstring from = BinFolder();
  const std::wstring to = WithSlash(into);
  const wchar_t* patterns[] = {L"*.dll", L"tovemo.exe", L"tovemo-service.ini"};
  for (const wchar_t* pattern : patterns) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((from + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if (_wcsicmp(data.cFileName, missing) != 0)
        CopyFileW((from + data.cFileName).c_str(), (to + data.cFileName).c_str(), FALSE);
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  return to;
}

// A user's settings as a later start must find them again.
inline const std::string kUserSettings =
    "[network]\r\nusername=someone\r\npassword=00FF00FF\r\nsaved_username_count=1\r\nsaved_username_0=someone\r\n"
    "[hotkey]\r\nactivate_app=1620\r\n";

constexpr DWORD kStartLimit = 60000;

// Settings for a start that opens nothing by itself: no automatic sign-in,
// no version check (the rest of [general] may follow).
constexpr const char* kQuietStart = "[general]\r\nauto_sign_in=0\r\nauto_check_updates=0\r\n";

// Pixel-free checks of the program's message box: its text, then OK.
inline std::wstring AnswerMessageBox(HWND box) {
  std::wstring text = Text(GetDlgItem(box, 0xFFFF));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return text;
}



}  // namespace programtest
