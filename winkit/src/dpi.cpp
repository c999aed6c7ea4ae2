/*
 * Reads the screen's DPI once, falling back to 96, and scales pixel counts from 96: 10 pixels at
 * 144 DPI become 15.
 */
#include "winkit/dpi.h"

#include <windows.h>

namespace winkit {

int SystemDpi() {
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
  }();
  return dpi;
}

int ScaleToDpi(int pixels, int dpi) { return dpi == 96 || dpi <= 0 ? pixels : MulDiv(pixels, dpi, 96); }

}  // namespace winkit
