/*
 * Manages a shell link in the user's Startup folder. The AutoStart functions work out the link's
 * path and the running program's path, then pass them to the general functions that create or
 * delete a link. An unknown folder travels as an empty path, which each of them turns into false.
 */
#include "auto_start.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace tovemo {

namespace {

template <class I>
void ReleaseIf(I*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

std::wstring AutoStartShortcutPath() {
  wchar_t folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_STARTUP, FALSE) || !folder[0]) return std::wstring();
  return std::wstring(folder) + L"\\Tovemo.lnk";
}

bool AutoStartShortcutExists() {
  std::wstring path = AutoStartShortcutPath();
  return !path.empty() && PathFileExistsW(path.c_str());
}

bool CreateAutoStartShortcut() {
  std::wstring shortcut = AutoStartShortcutPath();
  if (shortcut.empty()) return false;
  wchar_t program[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  // A path that filled the buffer was cut: a shortcut to it would be wrong.
  if (length == 0 || length >= MAX_PATH) return false;
  return CreateShortcutAt(shortcut, std::wstring(program, length));
}

bool DeleteAutoStartShortcut() { return DeleteShortcutAt(AutoStartShortcutPath()); }

bool CreateShortcutAt(const std::wstring& shortcut, const std::wstring& program) {
  if (shortcut.empty() || program.empty()) return false;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  // COM must already be initialised on the calling thread. From here hr carries the first failure,
  // and each later step runs only while it is still a success.
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) hr = link->SetPath(program.c_str());
  if (SUCCEEDED(hr)) {
    size_t slash = program.find_last_of(L'\\');
    // For "C:\Apps\Tovemo.exe" the working directory becomes "C:\Apps". A program path without a
    // backslash, or one whose folder does not exist, leaves it unset and the link is still saved.
    if (slash != std::wstring::npos) {
      std::wstring folder = program.substr(0, slash);
      if (PathIsDirectoryW(folder.c_str())) hr = link->SetWorkingDirectory(folder.c_str());
    }
  }
  if (SUCCEEDED(hr)) hr = link->SetShowCmd(SW_SHOWMINNOACTIVE);
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = file->Save(shortcut.c_str(), TRUE);
  ReleaseIf(file);
  ReleaseIf(link);
  return SUCCEEDED(hr);
}

bool DeleteShortcutAt(const std::wstring& shortcut) {
  // A file that is already absent also gives false, because DeleteFileW fails for it.
  return !shortcut.empty() && DeleteFileW(shortcut.c_str()) != FALSE;
}

}  // namespace tovemo
