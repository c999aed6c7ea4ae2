// The palette colours the dialogs draw their coloured texts in: those of the
// application's palette, or its fixed colours when there is none yet.
#pragma once

#include <windows.h>

namespace tovemo {

constexpr int kErrorTextColour = 33;

COLORREF PaletteColour(int index);

// The answer to WM_CTLCOLORSTATIC for a coloured text: its colour on a
// transparent background, over `brush`.
LRESULT ColourStatic(HDC dc, int colourIndex, HBRUSH brush);

}  // namespace tovemo
