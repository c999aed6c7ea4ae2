// The picture modes of an album's views (all, shared, unshared) and the
// drop-down of the toolbar button that shows and changes the mode.
#pragma once

#include <windows.h>

namespace tovemo {

// The mode a click on the button goes to: all, shared, unshared, all.
UINT NextPictureMode(UINT mode);
// The modes menu below the toolbar's drop-down button, `mode` checked (none
// for 0); the chosen command goes to `owner`.
void ShowPictureModesMenu(HWND toolbar, UINT mode, HWND owner);

}  // namespace tovemo
