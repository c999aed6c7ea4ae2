// The resource module skinpak.dll, loaded by its full path from the program
// folder (never through the library search order, so a copy planted in the
// current folder or on the path is not taken).
#pragma once

#include <windows.h>

#include <string>

namespace tovemo {

// The full path of `module` (null: the executable); false when it does not
// fit into `capacity` characters (a truncated path names another file).
bool ModulePath(HMODULE module, std::wstring& path, DWORD capacity = MAX_PATH);

// The folder of the running program with a trailing backslash; empty when
// its path does not fit.
std::wstring ProgramFolder();

// Loads `fileName` from the program folder; null when it is missing.
HMODULE LoadFromProgramFolder(const wchar_t* fileName);

// The message shown when the resource module cannot be loaded: built into
// the program, since none of the module's strings are there.
void ShowMissingResourceModule();

extern const wchar_t kResourceModuleName[];

}  // namespace tovemo
