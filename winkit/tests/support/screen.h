// What the screen shows, read back by the tests that check pixels, and
// pictures of it for a person to look at.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// The screen colour at a point of the window's client area.
COLORREF ScreenPixel(HWND window, POINT client);
// The window's client area in screen coordinates.
RECT ClientOnScreen(HWND window);
// Writes what the screen shows in `rect` (screen coordinates) as a 24-bit
// BMP; whether it was written.
bool SaveScreenBmp(const RECT& rect, const std::wstring& path);

}  // namespace testsupport
