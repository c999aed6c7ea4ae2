/*
 * Looks up the Windows folders and environment values and returns them as wide text. Most lookups
 * go through FillFromSystem, which grows a buffer until the file-system layer's answer fits; the
 * callers then cap, trim or end the text as each location needs. Special folders instead use a
 * Shell32 function held in globals between SpecialFoldersStartup and SpecialFoldersShutdown, and
 * fall back to item lists while it is not set.
 */
#include "services/system_locations.h"

#include <shlobj.h>
#include <stdlib.h>
#include <windows.h>

#include <vector>

#include "files/file_system_layer.h"
#include "kel/results.h"

namespace kelcore {
namespace {

typedef BOOL(WINAPI* SpecialFolderPathProc)(HWND, LPWSTR, int, BOOL);

HMODULE g_shell32 = nullptr;
SpecialFolderPathProc g_specialFolderPath = nullptr;

// Checked before the backslash is added, so an accepted path ends at 259 units at most, which with
// its terminator fills MAX_PATH (260).
const size_t kMaxFolderText = 258;
const size_t kMaxSystemText = 65536;

void AddBackslash(std::wstring& path) {
  if (path.empty() || path.back() != L'\\') path += L'\\';
}

// Runs a Win32 "fill this buffer" call that returns the units it needs when
// the buffer is too small, and 0 on failure.
template <class Call>
qvresult FillFromSystem(std::wstring& out, Call call) {
  std::vector<char16> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return KEL_E_FAIL;
    // A call that succeeds returns the length without the terminator, so a count equal to the
    // buffer size means truncated text, not a fit.
    if (n < buffer.size()) {
      out.assign(buffer.data(), n);
      return KEL_OK;
    }
    // Either the size needed or, for a truncating call, the size given.
    if (buffer.size() >= kMaxSystemText) return KEL_E_FAIL;
    // At least doubling keeps the loop moving when a truncating call only returns the size it was
    // given: 261 units grow to 522, not 262. A needed size of 1000 gives 1001.
    buffer.resize(n + 1 > buffer.size() * 2 ? n + 1 : buffer.size() * 2);
  }
}

// The shell allocates the item list, so it must go back through the shell's own allocator; the
// releases at the end run on failure too, and `out` changes only on success.
qvresult FolderFromItemList(int csidl, std::wstring& out) {
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return KEL_E_FAIL;
  qvresult rv = KEL_E_FAIL;
  char16* buffer = static_cast<char16*>(allocator->Alloc((MAX_PATH + 2) * sizeof(char16)));
  LPITEMIDLIST items = nullptr;
  if (buffer && SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) && items &&
      FileSystem().pathFromIDList(items, buffer)) {
    out = buffer;
    AddBackslash(out);
    rv = KEL_OK;
  }
  if (items) allocator->Free(items);
  if (buffer) allocator->Free(buffer);
  allocator->Release();
  return rv;
}

}  // namespace

void SpecialFoldersStartup() {
  // A second call must not load again, since shutdown frees just one reference.
  if (g_shell32) return;
  g_shell32 = LoadLibraryW(L"Shell32.dll");
  if (g_shell32)
    g_specialFolderPath = reinterpret_cast<SpecialFolderPathProc>(
        reinterpret_cast<void*>(GetProcAddress(g_shell32, "SHGetSpecialFolderPathW")));
}

void SpecialFoldersShutdown() {
  // Cleared before the library goes, so later lookups take the item-list path instead of calling
  // into unloaded code.
  g_specialFolderPath = nullptr;
  if (g_shell32) FreeLibrary(g_shell32);
  g_shell32 = nullptr;
}

qvresult SpecialFolderPath(int csidl, std::wstring& out) {
  SpecialFolderPathProc lookup = g_specialFolderPath;
  if (!lookup) return FolderFromItemList(csidl, out);
  char16 buffer[MAX_PATH] = {};
  if (!lookup(nullptr, buffer, csidl, TRUE)) return KEL_E_FAIL;
  out = buffer;
  // An empty or one-unit answer is left as it is; a bare backslash would otherwise name the root.
  if (out.size() > 1) AddBackslash(out);
  return KEL_OK;
}

qvresult WindowsFolderPath(std::wstring& out) {
  qvresult rv = FillFromSystem(
      out, [](char16* b, DWORD n) { return FileSystem().getWindowsDirectory(b, n); });
  if (rv < 0) return rv;
  if (out.size() > kMaxFolderText) return KEL_E_NOT_AVAILABLE;
  AddBackslash(out);
  return KEL_OK;
}

qvresult SystemFolderPath(std::wstring& out) {
  qvresult rv =
      FillFromSystem(out, [](char16* b, DWORD n) { return FileSystem().getSystemDirectory(b, n); });
  if (rv < 0) return rv;
  if (out.size() > kMaxFolderText) return KEL_E_NOT_AVAILABLE;
  AddBackslash(out);
  return KEL_OK;
}

qvresult WindowsDriveRootPath(std::wstring& out) {
  qvresult rv = FillFromSystem(
      out, [](char16* b, DWORD n) { return FileSystem().getWindowsDirectory(b, n); });
  if (rv < 0) return rv;
  const bool letter =
      out.size() >= 3 && ((out[0] >= L'A' && out[0] <= L'Z') || (out[0] >= L'a' && out[0] <= L'z'));
  // "C:\Windows" becomes "C:\"; a network path stays whole and gets no backslash.
  if (letter && out[1] == L':' && out[2] == L'\\') out.resize(3);
  return KEL_OK;
}

qvresult TempFolderPath(std::wstring& out) {
  return FillFromSystem(out, [](char16* b, DWORD n) { return FileSystem().getTempPath(n, b); });
}

qvresult WorkingFolderPath(std::wstring& out) {
  // With no buffer passed, the call allocates the text, and it is freed here once copied.
  char16* text = FileSystem().getCurrentDirectory(nullptr, 0);
  if (!text) return KEL_E_FAIL;
  out = text;
  free(text);
  return KEL_OK;
}

bool EnvironmentText(const char16* name, std::wstring& out) {
  out.clear();
  qvresult rv = FillFromSystem(
      out, [name](char16* b, DWORD n) { return FileSystem().getEnvironmentVariable(name, b, n); });
  return rv >= 0 && !out.empty();
}

qvresult HomeFolderPath(std::wstring& out) {
  if (!EnvironmentText(L"HOME", out)) {
    std::wstring drive;
    if (!EnvironmentText(L"HOMEDRIVE", drive)) return SpecialFolderPath(CSIDL_DESKTOP, out);
    std::wstring path;
    // The result may be ignored: a failure leaves `path` empty, so "C:" alone ends up as "C:\".
    EnvironmentText(L"HOMEPATH", path);
    out = drive + path;
  }
  if (out.size() > kMaxFolderText) return KEL_E_NOT_AVAILABLE;
  AddBackslash(out);
  return KEL_OK;
}

qvresult ExecutableFolderPath(std::wstring& out) {
  qvresult rv = FillFromSystem(
      out, [](char16* b, DWORD n) { return FileSystem().getModuleFileName(nullptr, b, n); });
  if (rv < 0) return rv;
  const size_t slash = out.rfind(L'\\');
  if (slash == std::wstring::npos) return KEL_E_FAIL;
  // "C:\app.exe" keeps its slash and gives "C:\", because "C:" would mean the drive's current
  // folder; "C:\dir\app.exe" gives "C:\dir".
  out.resize(slash == 2 && out[1] == L':' ? slash + 1 : slash);
  return KEL_OK;
}

}  // namespace kelcore
