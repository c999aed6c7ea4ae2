// The ANSI entries of the file-system table, for systems older than NT:
// each path is converted to the ANSI code page, the -A function called and
// text results converted back into the caller's buffer.
#include <windows.h>
#include <shellapi.h>

#include <direct.h>
#include <errno.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "files/file_system_layer.h"
#include "files/file_text.h"
#include "runtime/boundary.h"

namespace kelcore {
namespace {

// Size in bytes of the stack buffers that receive -A results, equal to MAX_PATH. The directory and
// path queries return the size they need when the buffer is too small, which is why a length of
// 260 or more is treated as a failure.
constexpr DWORD kAnsiBuffer = 260;

// A path argument in the ANSI code page; null stays null.
class AnsiText {
 public:
  // A null argument and a failed conversion both leave m_valid false, so Get() returns null for
  // either. Exceptions stop here because the wrappers are called like system functions, whose
  // callers expect a return value and not a throw.
  explicit AnsiText(LPCWSTR text) noexcept {
    if (!text) return;
    try {
      m_valid = KEL_SUCCEEDED(WideToNative(text, m_text));
    } catch (...) {
      ReportException("converting a path to the ANSI code page");
      m_valid = false;
    }
  }
  bool Valid() const { return m_valid; }
  const char* Get() const { return m_valid ? m_text.c_str() : nullptr; }
  size_t Length() const { return m_text.size(); }

 private:
  std::string m_text;
  bool m_valid = false;
};

// A missing or unconvertible path fails the way the wide function would
// fail for a bad argument.
bool RefuseBadPath(const AnsiText& path) {
  if (path.Valid()) return false;
  // Callers read the last error after a failure, so it has to be set even though no system call
  // was made. ResultFromWindowsError has no case for this code and gives KEL_E_FAIL.
  SetLastError(ERROR_BAD_ARGUMENTS);
  return true;
}

// The converted length without the terminator; 0 when it does not fit.
DWORD BackToWide(const char* text, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // The length -1 makes the conversion include the terminator, so "C:\" counts 4 units and 3 is
  // returned. An empty text also gives 0, which AnsiPathFromIDList has to tell apart from a
  // failure.
  int count = MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, static_cast<int>(size));
  return count > 0 ? static_cast<DWORD>(count - 1) : 0;
}

wchar_t* AllocatedWide(const char* text, int size) {
  int count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (count <= 0) return nullptr;
  // The caller's size is a minimum, as with getcwd: a size of 0 grows to the measured count, and a
  // larger size is kept. The buffer comes from malloc because the caller releases it with free.
  if (size < count) size = count;
  wchar_t* buffer = static_cast<wchar_t*>(malloc(static_cast<size_t>(size) * sizeof(wchar_t)));
  if (!buffer) return nullptr;
  MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, size);
  return buffer;
}

// The caller's buffer, or a new one when there is none; the C runtime's
// getcwd contract.
wchar_t* DirectoryBackToWide(char* text, wchar_t* buffer, int size) {
  // Null means that the runtime call itself failed; the errno it set is left for the caller.
  if (!text) return nullptr;
  wchar_t* result = nullptr;
  if (!buffer) {
    result = AllocatedWide(text, size);
    if (!result) errno = ENOMEM;
  } else if (MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, size) > 0) {
    result = buffer;
  } else {
    errno = ERANGE;
  }
  // The runtime allocated this text because the wrappers pass it a null buffer. It is released
  // here whether or not the conversion worked.
  free(text);
  return result;
}

void WidenFindData(const WIN32_FIND_DATAA& from, WIN32_FIND_DATAW& to) {
  to.dwFileAttributes = from.dwFileAttributes;
  to.ftCreationTime = from.ftCreationTime;
  to.ftLastAccessTime = from.ftLastAccessTime;
  to.ftLastWriteTime = from.ftLastWriteTime;
  to.nFileSizeHigh = from.nFileSizeHigh;
  to.nFileSizeLow = from.nFileSizeLow;
  to.dwReserved0 = from.dwReserved0;
  to.dwReserved1 = from.dwReserved1;
  // A name that cannot be converted becomes empty, so the caller does not read an unset buffer.
  // MAX_PATH and 14 are the array sizes of the two name fields.
  if (MultiByteToWideChar(CP_ACP, 0, from.cFileName, -1, to.cFileName, MAX_PATH) <= 0)
    to.cFileName[0] = 0;
  if (MultiByteToWideChar(CP_ACP, 0, from.cAlternateFileName, -1, to.cAlternateFileName, 14) <= 0)
    to.cAlternateFileName[0] = 0;
}

typedef BOOL(WINAPI* AttributesExA)(LPCSTR, GET_FILEEX_INFO_LEVELS, LPVOID);
typedef BOOL(WINAPI* FreeSpaceExA)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Set by FillAnsiEntries. AnsiGetFileAttributesEx goes into the table only when this is not null,
// so it calls through the pointer without a check.
AttributesExA g_attributesExA = nullptr;

UINT WINAPI AnsiGetSystemDirectory(LPWSTR buffer, UINT size) {
  char text[kAnsiBuffer];
  UINT length = GetSystemDirectoryA(text, kAnsiBuffer);
  // A length of 260 or more is the size needed, and the text was then not filled in.
  if (length == 0 || length >= kAnsiBuffer) return 0;
  return BackToWide(text, buffer, size);
}

UINT WINAPI AnsiGetWindowsDirectory(LPWSTR buffer, UINT size) {
  char text[kAnsiBuffer];
  UINT length = GetWindowsDirectoryA(text, kAnsiBuffer);
  if (length == 0 || length >= kAnsiBuffer) return 0;
  return BackToWide(text, buffer, size);
}

DWORD WINAPI AnsiGetTempPath(DWORD size, LPWSTR buffer) {
  char text[kAnsiBuffer];
  DWORD length = GetTempPathA(kAnsiBuffer, text);
  if (length == 0 || length >= kAnsiBuffer) return 0;
  return BackToWide(text, buffer, size);
}

DWORD WINAPI AnsiGetEnvironmentVariable(LPCWSTR name, LPWSTR buffer, DWORD size) {
  AnsiText ansiName(name);
  if (RefuseBadPath(ansiName)) return 0;
  try {
    // Allows two bytes for each wide unit, since a character of a double-byte code page takes two
    // bytes and becomes one unit. A size of 100 asks for 200 bytes.
    DWORD bytes = size * 2 > 32767 ? 32767 : size * 2;
    if (bytes == 0) bytes = 1;
    std::string text(bytes, '\0');
    DWORD length = GetEnvironmentVariableA(ansiName.Get(), &text[0], bytes);
    // A length that reaches the buffer size is the size needed, terminator included. A value of
    // 250 bytes read into 200 returns 251; the string grows to 251 and the second call returns
    // 250.
    if (length >= bytes) {
      bytes = length;
      text.assign(bytes, '\0');
      length = GetEnvironmentVariableA(ansiName.Get(), &text[0], bytes);
      // The variable may have grown between the two calls; the wrapper then gives up and does not
      // loop.
      if (length >= bytes) return 0;
    }
    if (length == 0) return 0;
    return BackToWide(text.c_str(), buffer, size);
  } catch (...) {
    // Growing the string can throw, and the exception must not leave a function that is called
    // like a system one.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

BOOL WINAPI AnsiCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  AnsiText ansiPath(path);
  if (RefuseBadPath(ansiPath)) return FALSE;
  return CreateDirectoryA(ansiPath.Get(), security);
}

HANDLE WINAPI AnsiCreateFile(LPCWSTR path, DWORD access, DWORD share,
                             LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                             HANDLE templateFile) {
  AnsiText ansiPath(path);
  // The failure value matches CreateFile, whose callers compare with INVALID_HANDLE_VALUE and not
  // with null.
  if (RefuseBadPath(ansiPath)) return INVALID_HANDLE_VALUE;
  return CreateFileA(ansiPath.Get(), access, share, security, disposition, flags, templateFile);
}

BOOL WINAPI AnsiCopyFile(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  AnsiText ansiFrom(from);
  AnsiText ansiTo(to);
  if (RefuseBadPath(ansiFrom) || RefuseBadPath(ansiTo)) return FALSE;
  return CopyFileA(ansiFrom.Get(), ansiTo.Get(), failIfExists);
}

BOOL WINAPI AnsiMoveFile(LPCWSTR from, LPCWSTR to) {
  AnsiText ansiFrom(from);
  AnsiText ansiTo(to);
  if (RefuseBadPath(ansiFrom) || RefuseBadPath(ansiTo)) return FALSE;
  return MoveFileA(ansiFrom.Get(), ansiTo.Get());
}

DWORD WINAPI AnsiGetFileAttributes(LPCWSTR path) {
  AnsiText ansiPath(path);
  if (RefuseBadPath(ansiPath)) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesA(ansiPath.Get());
}

BOOL WINAPI AnsiGetDiskFreeSpace(LPCWSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                                 LPDWORD freeClusters, LPDWORD totalClusters) {
  AnsiText ansiRoot(root);
  if (RefuseBadPath(ansiRoot)) return FALSE;
  return GetDiskFreeSpaceA(ansiRoot.Get(), sectorsPerCluster, bytesPerSector, freeClusters,
                           totalClusters);
}

HINSTANCE WINAPI AnsiShellExecute(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                  LPCWSTR directory, INT show) {
  // RefuseBadPath is not used here because ShellExecute accepts null for the verb, parameters and
  // directory; a null argument stays null through Get().
  AnsiText ansiVerb(verb), ansiFile(file), ansiParameters(parameters), ansiDirectory(directory);
  return ShellExecuteA(window, ansiVerb.Get(), ansiFile.Get(), ansiParameters.Get(),
                       ansiDirectory.Get(), show);
}

BOOL WINAPI AnsiGetFileVersionInfo(LPCWSTR path, DWORD handle, DWORD size, LPVOID data) {
  AnsiText ansiPath(path);
  if (RefuseBadPath(ansiPath)) return FALSE;
  // Just the path is converted: the version block reaches the caller's memory as the -A function
  // writes it.
  return GetFileVersionInfoA(ansiPath.Get(), handle, size, data);
}

DWORD WINAPI AnsiGetFileVersionInfoSize(LPCWSTR path, LPDWORD handle) {
  AnsiText ansiPath(path);
  if (RefuseBadPath(ansiPath)) return 0;
  return GetFileVersionInfoSizeA(ansiPath.Get(), handle);
}

DWORD WINAPI AnsiGetShortPathName(LPCWSTR path, LPWSTR buffer, DWORD size) {
  AnsiText ansiPath(path);
  if (RefuseBadPath(ansiPath)) return 0;
  // A path that is itself longer than the result buffer is refused before the system is asked.
  if (ansiPath.Length() >= kAnsiBuffer) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return 0;
  }
  char text[kAnsiBuffer];
  DWORD length = GetShortPathNameA(ansiPath.Get(), text, kAnsiBuffer);
  if (length == 0 || length >= kAnsiBuffer) return 0;
  return BackToWide(text, buffer, size);
}

DWORD WINAPI AnsiGetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size) {
  char text[kAnsiBuffer];
  DWORD length = GetModuleFileNameA(module, text, kAnsiBuffer);
  if (length == 0 || !buffer || size == 0) return 0;
  wchar_t wide[kAnsiBuffer];
  // Converts exactly the reported length, so the result does not depend on a terminator in the
  // text. The limit of 259 units leaves room for the zero written at wide[count].
  int count = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide, kAnsiBuffer - 1);
  if (count <= 0) return 0;
  wide[count] = 0;
  // Follows the wide function when the buffer is too small: the name is cut, terminated and the
  // full size returned. With 20 units and a size of 10, the caller gets 9 units and a zero, and
  // the result is 10. A count equal to size is cut too, as the terminator needs a place.
  if (static_cast<DWORD>(count) >= size) {
    wmemcpy(buffer, wide, size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  wmemcpy(buffer, wide, static_cast<size_t>(count) + 1);
  return static_cast<DWORD>(count);
}

wchar_t* __cdecl AnsiGetCurrentDirectory(wchar_t* buffer, int size) {
  // A null buffer makes the runtime allocate one of the length needed, so a long directory is not
  // cut before conversion. DirectoryBackToWide takes over that memory and frees it.
  return DirectoryBackToWide(_getcwd(nullptr, 0), buffer, size);
}

wchar_t* __cdecl AnsiGetDriveCurrentDirectory(int drive, wchar_t* buffer, int size) {
  return DirectoryBackToWide(_getdcwd(drive, nullptr, 0), buffer, size);
}

FILE* __cdecl AnsiOpenCFile(const wchar_t* path, const wchar_t* mode) {
  AnsiText ansiPath(path), ansiMode(mode);
  if (!ansiPath.Valid() || !ansiMode.Valid()) return nullptr;
  return fopen(ansiPath.Get(), ansiMode.Get());
}

int __cdecl AnsiRemoveFile(const wchar_t* path) {
  AnsiText ansiPath(path);
  // The C-runtime style entries report failure as -1, where the Windows style ones return FALSE or
  // 0.
  if (!ansiPath.Valid()) return -1;
  return remove(ansiPath.Get());
}

int __cdecl AnsiRemoveDirectory(const wchar_t* path) {
  AnsiText ansiPath(path);
  if (!ansiPath.Valid()) return -1;
  return _rmdir(ansiPath.Get());
}

int __cdecl AnsiChangeMode(const wchar_t* path, int mode) {
  AnsiText ansiPath(path);
  if (!ansiPath.Valid()) return -1;
  return _chmod(ansiPath.Get(), mode);
}

BOOL WINAPI AnsiPathFromIDList(PCIDLIST_ABSOLUTE items, LPWSTR buffer) {
  char text[kAnsiBuffer];
  if (!SHGetPathFromIDListA(items, text)) return FALSE;
  // The interface passes no size, so the caller's buffer must hold MAX_PATH units. BackToWide
  // returns 0 for an empty path as well as for a failure; the second test lets the empty path
  // count as success.
  return BackToWide(text, buffer, MAX_PATH) > 0 || text[0] == 0;
}

HANDLE WINAPI AnsiFindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  AnsiText ansiPattern(pattern);
  if (RefuseBadPath(ansiPattern)) return INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(ansiPattern.Get(), &found);
  // The caller's record is written only on success. The handle is the system's own, so it goes on
  // to AnsiFindNextFile and is closed with FindClose.
  if (find != INVALID_HANDLE_VALUE) WidenFindData(found, *data);
  return find;
}

BOOL WINAPI AnsiFindNextFile(HANDLE find, LPWIN32_FIND_DATAW data) {
  WIN32_FIND_DATAA found;
  // At the end of the listing the caller's record keeps the previous entry.
  if (!FindNextFileA(find, &found)) return FALSE;
  WidenFindData(found, *data);
  return TRUE;
}

BOOL WINAPI AnsiEmulatedGetFileAttributesEx(LPCWSTR path, GET_FILEEX_INFO_LEVELS level,
                                            LPVOID data) {
  // Passing the ANSI find function gives this path the same level and wildcard checks as the wide
  // emulation.
  return EmulateFileAttributesEx(AnsiFindFirstFile, path, level, data);
}

BOOL WINAPI AnsiGetFileAttributesEx(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
  AnsiText ansiPath(path);
  if (RefuseBadPath(ansiPath)) return FALSE;
  return g_attributesExA(ansiPath.Get(), level, data);
}

BOOL WINAPI AnsiGetDiskFreeSpaceEx(LPCWSTR directory, PULARGE_INTEGER availableToCaller,
                                   PULARGE_INTEGER total, PULARGE_INTEGER free) {
  // Looked up on each call. Without the export the call returns FALSE, so this table entry is not
  // null even on a system that lacks the function.
  FreeSpaceExA function = reinterpret_cast<FreeSpaceExA>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetDiskFreeSpaceExA")));
  if (!function) return FALSE;
  AnsiText ansiDirectory(directory);
  if (RefuseBadPath(ansiDirectory)) return FALSE;
  return function(ansiDirectory.Get(), availableToCaller, total, free);
}

}  // namespace

// Sets every entry of the table, so it also works on one that FillWideEntries has not touched. A
// new table entry needs a wrapper here, or an older system keeps the wide function in the process
// table.
void FillAnsiEntries(FileSystemTable& table) {
  table.getSystemDirectory = AnsiGetSystemDirectory;
  table.getWindowsDirectory = AnsiGetWindowsDirectory;
  table.getTempPath = AnsiGetTempPath;
  table.getEnvironmentVariable = AnsiGetEnvironmentVariable;
  table.createDirectory = AnsiCreateDirectory;
  table.createFile = AnsiCreateFile;
  table.copyFile = AnsiCopyFile;
  table.moveFile = AnsiMoveFile;
  table.getFileAttributes = AnsiGetFileAttributes;
  table.getDiskFreeSpace = AnsiGetDiskFreeSpace;
  table.shellExecute = AnsiShellExecute;
  table.getFileVersionInfo = AnsiGetFileVersionInfo;
  table.getFileVersionInfoSize = AnsiGetFileVersionInfoSize;
  table.getShortPathName = AnsiGetShortPathName;
  table.getModuleFileName = AnsiGetModuleFileName;
  table.getCurrentDirectory = AnsiGetCurrentDirectory;
  table.getDriveCurrentDirectory = AnsiGetDriveCurrentDirectory;
  table.openCFile = AnsiOpenCFile;
  table.removeFile = AnsiRemoveFile;
  table.removeDirectory = AnsiRemoveDirectory;
  table.changeMode = AnsiChangeMode;
  table.pathFromIDList = AnsiPathFromIDList;
  table.findFirstFile = AnsiFindFirstFile;
  table.findNextFile = AnsiFindNextFile;
  table.getDiskFreeSpaceEx = AnsiGetDiskFreeSpaceEx;

  // The pointer is stored before the entry that calls through it is chosen. Without the export the
  // entry falls back to the emulation over find-first.
  g_attributesExA = reinterpret_cast<AttributesExA>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileAttributesExA")));
  table.getFileAttributesEx =
      g_attributesExA ? AnsiGetFileAttributesEx : AnsiEmulatedGetFileAttributesEx;
}

}  // namespace kelcore
