// The palette's colour model: hue, lightness and saturation as bytes
// (0-255), and the colour operations built on it. Quotients are rounded to
// single precision and bytes truncated, so results are the same on every
// processor.
#pragma once

#include <windows.h>

namespace tovemo {

struct Hls {
  BYTE hue;
  BYTE lightness;
  BYTE saturation;
};

Hls RgbToHls(COLORREF colour);
COLORREF HlsToRgb(Hls hls);

// c with its lightness L raised to L + (255 p - L p) / 100 (integer division).
COLORREF Lighten(COLORREF colour, int percent);
// c with the saturation 0 (a grey of the same lightness).
COLORREF Grey(COLORREF colour);
// c with its lightness replaced by L * numerator / denominator (integer).
COLORREF ScaleLightness(COLORREF colour, int numerator, int denominator);
// Per channel MulDiv(7, a, 10) + MulDiv(3, b, 10).
COLORREF Blend(COLORREF window, COLORREF highlight);
// The selection base: the highlight itself on a display of at most 256
// colours (numColours from GetDeviceCaps NUMCOLORS, where -1 counts as
// 64000), else Blend(window, highlight).
COLORREF SelectionBase(COLORREF window, COLORREF highlight, int numColours);

}  // namespace tovemo
