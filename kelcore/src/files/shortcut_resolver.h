// The process-wide shortcut resolver: the shell-link object that turns a
// ".lnk" file into the path it points to. Framework start-up makes it
// (initialising COM on the calling thread) and shutdown destroys it; while
// it does not exist every resolution fails. Resolutions are serialised.
#pragma once

#include <string>

#include "kel/results.h"

namespace kelcore {

// 0 when the resolver is usable. A resolver that could not get both
// shell-link interfaces is still made (and destroyed at shutdown) but
// resolves nothing. A second call while one exists changes nothing.
qvresult InitShortcutResolver();
void ShutdownShortcutResolver();

// The target of the shortcut file at `shortcut`, without any user interface;
// 0x80004005 when the resolver is missing or the shell cannot resolve it.
qvresult ResolveShortcut(const std::wstring& shortcut, std::wstring& target);

}  // namespace kelcore
