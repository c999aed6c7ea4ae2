// The system DPI the program draws at. The program is system-DPI aware: its
// pixel sizes are given at 96 DPI and scaled to the DPI of the session,
// which does not change while a process runs.
#pragma once

namespace winkit {

// The screen's pixels per logical inch (96 when it cannot be read).
int SystemDpi();
// `pixels` at 96 DPI scaled to `dpi`, rounded to the nearest pixel.
int ScaleToDpi(int pixels, int dpi);
// `pixels` at 96 DPI scaled to the system DPI.
inline int ScaleForDpi(int pixels) { return ScaleToDpi(pixels, SystemDpi()); }

}  // namespace winkit
