/*
 * Builds the table through which file-system calls are made and decides which family of functions
 * fills it. The first FileSystem() call runs MakeProcessTable, which fills in the wide functions
 * and, off NT, replaces them with the ANSI wrappers. Functions that a system may lack are looked
 * up by name at run time. Extended attributes then fall back to an emulation that reads them from
 * a find-first record.
 */
#include "files/file_system_layer.h"

#include <direct.h>
#include <io.h>
#include <shellapi.h>
#include <wchar.h>

namespace kelcore {
namespace {

// Gives null for a missing module or export, and the caller picks the fallback. The type is taken
// on trust from the table entry, so the name must match its signature.
template <class Function>
Function Lookup(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool AskPlatform() {
  OSVERSIONINFOA info;
  ZeroMemory(&info, sizeof(info));
  // GetVersionExA fails unless the structure's size is set first. A failure counts as a system
  // older than NT, which selects the ANSI wrappers.
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&info)) return false;
#pragma GCC diagnostic pop
  // Windows 9x reports platform 1 and NT-class systems report 2.
  return info.dwPlatformId > 1;
}

FileSystemTable MakeProcessTable() {
  FileSystemTable table;
  FillWideEntries(table);
  // The order matters: the ANSI entries must overwrite the wide ones.
  if (!IsNTPlatform()) FillAnsiEntries(table);
  return table;
}

int __cdecl ChangeModeWide(const wchar_t* path, int mode) { return _wchmod(path, mode); }

}  // namespace

bool IsNTPlatform() {
  static const bool nt = AskPlatform();
  return nt;
}

const FileSystemTable& FileSystem() {
  // A function-local static is initialized once, even when several threads arrive together, and
  // the reference stays valid afterwards.
  static const FileSystemTable table = MakeProcessTable();
  return table;
}

void FillWideEntries(FileSystemTable& table) {
  table.getSystemDirectory = GetSystemDirectoryW;
  table.getWindowsDirectory = GetWindowsDirectoryW;
  table.getTempPath = GetTempPathW;
  table.getEnvironmentVariable = GetEnvironmentVariableW;
  table.createDirectory = CreateDirectoryW;
  table.createFile = CreateFileW;
  table.copyFile = CopyFileW;
  table.moveFile = MoveFileW;
  table.getFileAttributes = GetFileAttributesW;
  table.getDiskFreeSpace = GetDiskFreeSpaceW;
  table.shellExecute = ShellExecuteW;
  table.getFileVersionInfo = GetFileVersionInfoW;
  table.getFileVersionInfoSize = GetFileVersionInfoSizeW;
  table.getShortPathName = GetShortPathNameW;
  table.getModuleFileName = GetModuleFileNameW;
  table.getCurrentDirectory = _wgetcwd;
  table.getDriveCurrentDirectory = _wgetdcwd;
  table.openCFile = _wfopen;
  table.removeFile = _wremove;
  table.removeDirectory = _wrmdir;
  table.changeMode = ChangeModeWide;
  table.findFirstFile = FindFirstFileW;
  table.findNextFile = FindNextFileW;

  // Shell32 stays loaded for the life of the process.
  HMODULE shell = LoadLibraryW(L"Shell32.dll");
  table.pathFromIDList = Lookup<decltype(table.pathFromIDList)>(shell, "SHGetPathFromIDListW");
  if (!table.pathFromIDList) table.pathFromIDList = SHGetPathFromIDListW;
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  // This entry has no fallback and may stay null, so callers must test it before the call.
  table.getDiskFreeSpaceEx =
      Lookup<decltype(table.getDiskFreeSpaceEx)>(kernel, "GetDiskFreeSpaceExW");
  table.getFileAttributesEx =
      Lookup<decltype(table.getFileAttributesEx)>(kernel, "GetFileAttributesExW");
  if (!table.getFileAttributesEx) table.getFileAttributesEx = EmulatedGetFileAttributesEx;
}

BOOL EmulateFileAttributesEx(FindFirstFunction findFirst, LPCWSTR path,
                             GET_FILEEX_INFO_LEVELS level, LPVOID data) {
  if (level != GetFileExInfoStandard || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A wildcard would make find-first return the attributes of whichever entry matched: "C:\a*"
  // could answer for "C:\abc".
  if (!path || wcspbrk(path, L"?*")) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  WIN32_FIND_DATAW found;
  HANDLE find = findFirst(path, &found);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  // The record is already copied into found, so the handle can be closed before it is read.
  FindClose(find);
  WIN32_FILE_ATTRIBUTE_DATA* record = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(data);
  record->dwFileAttributes = found.dwFileAttributes;
  record->ftCreationTime = found.ftCreationTime;
  record->ftLastAccessTime = found.ftLastAccessTime;
  record->ftLastWriteTime = found.ftLastWriteTime;
  record->nFileSizeHigh = found.nFileSizeHigh;
  record->nFileSizeLow = found.nFileSizeLow;
  return TRUE;
}

BOOL WINAPI EmulatedGetFileAttributesEx(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
  return EmulateFileAttributesEx(FindFirstFileW, path, level, data);
}

}  // namespace kelcore
