// The auto-start shortcut behind the start-with-Windows option: "Tovemo.lnk"
// in the user's Startup folder, starting the program minimised without
// activation (which the program takes as a start to the tray).
#pragma once

#include <string>

namespace tovemo {

// The shortcut's path, or empty when the Startup folder is unknown.
std::wstring AutoStartShortcutPath();

bool AutoStartShortcutExists();
// True only when the shortcut was saved.
bool CreateAutoStartShortcut();
// False when the Startup folder is unknown or the file could not be deleted.
bool DeleteAutoStartShortcut();

// The same at a given path (empty: unknown) for a given program.
bool CreateShortcutAt(const std::wstring& shortcut, const std::wstring& program);
bool DeleteShortcutAt(const std::wstring& shortcut);

}  // namespace tovemo
