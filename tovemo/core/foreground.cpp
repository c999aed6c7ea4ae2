#include "foreground.h"

namespace tovemo {

namespace {

void Flash(HWND window, DWORD what) {
  FLASHWINFO flash = {};
  flash.cbSize = sizeof flash;
  flash.hwnd = window;
  flash.dwFlags = what | FLASHW_TIMERNOFG;
  FlashWindowEx(&flash);
}

}  // namespace

bool BringForwardOrFlash(HWND window) {
  if (!window || !IsWindow(window)) return false;
  if (SetForegroundWindow(window) && GetForegroundWindow() == window) return true;
  // The button is the root owner's: an owned box has none of its own.
  HWND root = GetAncestor(window, GA_ROOTOWNER);
  if (root && root != window && IsWindowVisible(root)) Flash(root, FLASHW_TRAY);
  Flash(window, root == window ? FLASHW_ALL : FLASHW_CAPTION);
  return false;
}

}  // namespace tovemo
