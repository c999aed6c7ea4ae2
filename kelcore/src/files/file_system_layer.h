// The file-system entry table under every call of the local file. Each entry
// takes and gives what the wide Windows function of the same name does; on
// NT-class systems the entries are those functions, on older systems
// wrappers that convert paths to the ANSI code page and back. The process
// table is filled on first use and never changes afterwards.
#pragma once

#include <stdio.h>
#include <windows.h>
#include <shlobj.h>

namespace kelcore {

struct FileSystemTable {
  UINT(WINAPI* getSystemDirectory)(LPWSTR buffer, UINT size);
  UINT(WINAPI* getWindowsDirectory)(LPWSTR buffer, UINT size);
  DWORD(WINAPI* getTempPath)(DWORD size, LPWSTR buffer);
  DWORD(WINAPI* getEnvironmentVariable)(LPCWSTR name, LPWSTR buffer, DWORD size);
  BOOL(WINAPI* createDirectory)(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
  HANDLE(WINAPI* createFile)(LPCWSTR path, DWORD access, DWORD share,
                             LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                             HANDLE templateFile);
  BOOL(WINAPI* copyFile)(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
  BOOL(WINAPI* moveFile)(LPCWSTR from, LPCWSTR to);
  DWORD(WINAPI* getFileAttributes)(LPCWSTR path);
  BOOL(WINAPI* getDiskFreeSpace)(LPCWSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                                 LPDWORD freeClusters, LPDWORD totalClusters);
  HINSTANCE(WINAPI* shellExecute)(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                  LPCWSTR directory, INT show);
  BOOL(WINAPI* getFileVersionInfo)(LPCWSTR path, DWORD handle, DWORD size, LPVOID data);
  DWORD(WINAPI* getFileVersionInfoSize)(LPCWSTR path, LPDWORD handle);
  DWORD(WINAPI* getShortPathName)(LPCWSTR path, LPWSTR buffer, DWORD size);
  DWORD(WINAPI* getModuleFileName)(HMODULE module, LPWSTR buffer, DWORD size);
  wchar_t*(__cdecl* getCurrentDirectory)(wchar_t* buffer, int size);
  wchar_t*(__cdecl* getDriveCurrentDirectory)(int drive, wchar_t* buffer, int size);
  FILE*(__cdecl* openCFile)(const wchar_t* path, const wchar_t* mode);
  int(__cdecl* removeFile)(const wchar_t* path);
  int(__cdecl* removeDirectory)(const wchar_t* path);
  int(__cdecl* changeMode)(const wchar_t* path, int mode);
  BOOL(WINAPI* pathFromIDList)(PCIDLIST_ABSOLUTE items, LPWSTR buffer);
  BOOL(WINAPI* getFileAttributesEx)(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data);
  // Null when the system has no extended free-space function.
  BOOL(WINAPI* getDiskFreeSpaceEx)(LPCWSTR directory, PULARGE_INTEGER availableToCaller,
                                   PULARGE_INTEGER total, PULARGE_INTEGER free);
  HANDLE(WINAPI* findFirstFile)(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
  BOOL(WINAPI* findNextFile)(HANDLE find, LPWIN32_FIND_DATAW data);
};

// The process table.
const FileSystemTable& FileSystem();
// True on an NT-class system (the wide functions are in use).
bool IsNTPlatform();

// Fills a table as the process table would be on an NT-class system, or on
// an older one; tests use the second to exercise the ANSI wrappers.
void FillWideEntries(FileSystemTable& table);
void FillAnsiEntries(FileSystemTable& table);

// Extended attributes from a find-first function, for systems without the
// extended function: level 0 only, no wildcards.
typedef HANDLE(WINAPI* FindFirstFunction)(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL EmulateFileAttributesEx(FindFirstFunction findFirst, LPCWSTR path,
                             GET_FILEEX_INFO_LEVELS level, LPVOID data);
BOOL WINAPI EmulatedGetFileAttributesEx(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data);

}  // namespace kelcore
