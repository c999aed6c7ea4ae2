// Bringing one of the program's windows to the user. Windows gives the
// foreground only to the process the user works with (or one it allowed);
// otherwise the window stays behind, so the program asks for attention.
#pragma once

#include <windows.h>

namespace tovemo {

// Sets `window` as the foreground window; when the system refuses, the
// taskbar button of its root owner (and the window's caption) flash until
// the user comes to it. Whether the window is in front now.
bool BringForwardOrFlash(HWND window);

}  // namespace tovemo
