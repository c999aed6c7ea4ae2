// Smooth scaling of image strips for image lists drawn above 96 DPI.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace winkit {

// The bitmap's cells `width` pixels wide (all of its height), each scaled
// to `drawnWidth` (the height in proportion) by area averaging, as 32-bit
// images whose alpha is the mask: for a bitmap of fewer bits per pixel the
// top-left pixel's colour is transparent. Null when the bitmap cannot be
// read or holds no whole cell.
HIMAGELIST ScaledImageList(HBITMAP bitmap, int depth, int width, int drawnWidth);

}  // namespace winkit
