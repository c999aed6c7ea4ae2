/*
 * Finds the executable's own folder and loads modules from it by full path.
 */
#include "resource_module.h"

namespace tovemo {

bool ModulePath(HMODULE module, std::wstring& path, DWORD capacity) {
  path.assign(capacity + 1, L'\0');
  // A successful call need not reset the last error, so an old ERROR_INSUFFICIENT_BUFFER would
  // look like a truncated path.
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetModuleFileNameW(module, &path[0], capacity);
  // A truncated path comes back with a length equal to `capacity`: with 260, the longest path
  // accepted has 259 characters.
  if (length == 0 || length >= capacity || GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    path.clear();
    return false;
  }
  path.resize(length);
  return true;
}


const wchar_t kResourceModuleName[] = L"skinpak.dll";

std::wstring ProgramFolder() {
  std::wstring path;
  if (!ModulePath(nullptr, path)) return std::wstring();
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

HMODULE LoadFromProgramFolder(const wchar_t* fileName) {
  const std::wstring folder = ProgramFolder();
  if (folder.empty()) return nullptr;
  // With a full path this flag makes the search for the module's own dependencies start in its
  // folder.
  return LoadLibraryExW((folder + fileName).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void ShowMissingResourceModule() {
  MessageBoxW(nullptr,
              L"Tovemo cannot start: its file skinpak.dll is missing from the program folder or damaged. "
              L"Please install Tovemo again.",
              L"Tovemo", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace tovemo
