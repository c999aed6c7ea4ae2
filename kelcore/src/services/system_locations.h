// Texts of the system locations the directory service answers. They come
// through the file-system layer's wide entries, so that paths outside the
// ANSI code page survive.
// Each result is a full path; "plus a backslash" below means one trailing
// backslash is added when the path does not already end in one.
#pragma once

#include <string>

#include "kel/base.h"

namespace kelcore {

// Framework start-up: loads Shell32 and looks up its special-folder
// function. Without it the folders come from item lists.
void SpecialFoldersStartup();
// Framework shutdown: forgets the function and frees Shell32.
void SpecialFoldersShutdown();

// A special folder by CSIDL, plus a backslash; the shell creates a missing
// folder. 0x80004005 when the shell cannot give it.
qvresult SpecialFolderPath(int csidl, std::wstring& out);
// The Windows directory plus a backslash; 0x80040111 when the directory's
// text is longer than 258 units.
qvresult WindowsFolderPath(std::wstring& out);
// The system directory plus a backslash; 0x80040111 as above.
qvresult SystemFolderPath(std::wstring& out);
// The drive root of the Windows directory ("C:\"), or the whole directory
// when it does not start with a drive.
qvresult WindowsDriveRootPath(std::wstring& out);
qvresult TempFolderPath(std::wstring& out);
qvresult WorkingFolderPath(std::wstring& out);
// HOME; else HOMEDRIVE followed by HOMEPATH; plus a backslash; without HOME
// and HOMEDRIVE the desktop folder. 0x80040111 when longer than 258 units.
qvresult HomeFolderPath(std::wstring& out);
// The folder of the running executable, without a trailing backslash
// unless it is a drive root.
qvresult ExecutableFolderPath(std::wstring& out);

// An environment variable; false when it is unset or empty.
bool EnvironmentText(const char16* name, std::wstring& out);

}  // namespace kelcore
