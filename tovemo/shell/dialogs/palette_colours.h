// The palette colour the dialogs draw their warnings in, and the answer
// that draws a coloured text.
#pragma once

#include <windows.h>

namespace tovemo {

constexpr int kErrorTextColour = 33;

// The answer to WM_CTLCOLORSTATIC for a coloured text: `colour` on a
// transparent background, over `brush`.
LRESULT ColourStatic(HDC dc, COLORREF colour, HBRUSH brush);

}  // namespace tovemo
