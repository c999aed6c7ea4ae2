// Drawing functions of the palette: gradients, the soft shadow of
// thumbnails, small arrow glyphs, tab shapes and the skin.
#pragma once

#include <windows.h>

namespace tovemo {

class UiPalette;

// a = b: a solid fill of a; otherwise a horizontal gradient from a at the
// left edge to b at the right edge.
void DrawGradientRect(COLORREF a, COLORREF b, const RECT& rect, HDC dc);

// A soft shadow round `rect` on a light background `colour`. Channels are
// darkened with a floor at 0 (a dark colour gives black, not a wrapped
// light one).
void DrawSoftShadow(const RECT& rect, HDC dc, COLORREF colour);
// The 7 x 7 tile the shadow is cut from, row by row (for tests).
void SoftShadowTile(COLORREF colour, COLORREF tile[7][7]);

// A triangle of 1, 3, 5 and 7 pixels round the rectangle's centre: 0 points
// left, 1 up, 2 right, 3 down; other directions draw nothing.
void DrawArrowGlyph(COLORREF colour, HDC dc, const RECT& rect, int direction);

// A rounded rectangle (corner 4 x 4) extended by 2 pixels on one side (0
// right, 1 bottom, 2 left, 3 top), so the corners on that side fall outside.
void DrawTabShape(const RECT& rect, int direction, HDC dc, HBRUSH brush, HPEN pen);
// DrawTabShape with the palette's pen and brush of two colours.
void DrawPaletteFrame(int penColour, UiPalette& palette, HDC dc, const RECT& rect, int direction, int brushColour);

// The whole skin bitmap stretched into the rectangle (COLORONCOLOR).
void DrawSkinBitmap(const RECT& rect, const UiPalette& palette, HDC dc);

}  // namespace tovemo
