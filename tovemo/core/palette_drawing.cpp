/*
 * Paints the program's small decorations straight onto a caller's device context. The soft shadow
 * is built as a 7 x 7 tile in memory and then stretched and mirrored round the rectangle; the
 * other functions draw directly. Bitmaps, pens and brushes given by the caller or the palette are
 * only borrowed.
 */
#include "palette_drawing.h"

#include "ui_palette.h"
#include "winkit/gdi.h"

namespace tovemo {

namespace {

// Without the clamp the cast to BYTE would wrap: 30 darkened by 70 is -40, which would become 216
// instead of 0.
BYTE Darker(int channel, int amount) { return static_cast<BYTE>(channel - amount < 0 ? 0 : channel - amount > 255 ? 255 : channel - amount); }

COLORREF Darken(COLORREF colour, int amount) {
  return RGB(Darker(GetRValue(colour), amount), Darker(GetGValue(colour), amount), Darker(GetBValue(colour), amount));
}

}  // namespace

void DrawGradientRect(COLORREF a, COLORREF b, const RECT& rect, HDC dc) {
  if (a == b) {
    COLORREF previous = SetBkColor(dc, a);
    // With ETO_OPAQUE and no text this call just fills the rectangle with the background colour,
    // so no brush has to be made.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, previous);
    return;
  }
  // TRIVERTEX channels have 16 bits, so each 8-bit value moves to the high byte: 0xFF becomes
  // 0xFF00.
  TRIVERTEX vertices[2] = {
      {rect.left, rect.top, static_cast<COLOR16>(GetRValue(a) << 8), static_cast<COLOR16>(GetGValue(a) << 8),
       static_cast<COLOR16>(GetBValue(a) << 8), 0},
      {rect.right, rect.bottom, static_cast<COLOR16>(GetRValue(b) << 8), static_cast<COLOR16>(GetGValue(b) << 8),
       static_cast<COLOR16>(GetBValue(b) << 8), 0},
  };
  GRADIENT_RECT span = {0, 1};
  GradientFill(dc, vertices, 2, &span, 1, GRADIENT_FILL_RECT_H);
}

void SoftShadowTile(COLORREF colour, COLORREF tile[7][7]) {
  // How much to darken at each pixel going outwards, from 70 next to the rectangle to 0 where the
  // shadow ends.
  static const int kSteps[7] = {70, 57, 39, 20, 7, 2, 0};
  for (int i = 0; i < 7; ++i) {
    // Row 0 and column 0 hold the plain ramp, which the straight sides are cut from; the 6 x 6
    // block inside them is the corner.
    tile[0][i] = Darken(colour, kSteps[i]);
    tile[i][0] = Darken(colour, kSteps[i]);
  }
  for (int i = 1; i < 7; ++i) {
    int e = kSteps[i - 1];
    for (int j = 1; j <= i; ++j) {
      // The corner fades along both axes. For i = 3, e is 39 and e / 6 is 6, so j = 1, 2, 3 darken
      // by 33, 27 and 21. As j is at most 6, the amount never drops below 0. Each value is
      // mirrored across the diagonal.
      COLORREF value = Darken(colour, e - j * (e / 6));
      tile[j][i] = value;
      tile[i][j] = value;
    }
  }
}

void DrawSoftShadow(const RECT& rect, HDC dc, COLORREF colour) {
  COLORREF tile[7][7];
  SoftShadowTile(colour, tile);
  winkit::UniqueMemoryDc memory(CreateCompatibleDC(dc));
  // Made from dc, not from the memory context, whose initial bitmap is monochrome and would lose
  // the colours.
  winkit::UniqueBitmap bitmap(CreateCompatibleBitmap(dc, 7, 7));
  if (!memory || !bitmap) return;
  // Declared after the bitmap and the context, so it is destroyed first and the bitmap is no
  // longer selected when it is deleted.
  winkit::SelectScope select(memory.Get(), bitmap.Get());
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) SetPixel(memory.Get(), x, y, tile[y][x]);
  }
  int left = rect.left, top = rect.top, w = rect.right - rect.left, h = rect.bottom - rect.top;
  // The first four entries are the corners, one 6 x 6 block that a negative width or height
  // mirrors. The last four stretch a one-pixel strip along a side. Right and bottom take ramp
  // steps 0 to 5 (70 down to 2), top and left only steps 3 to 5 (20, 7, 2), so the shadow seems to
  // fall to the lower right.
  struct Copy {
    int x, y, width, height, sx, sy, sw, sh;
  } copies[] = {
      {left + w, top + h, 6, 6, 1, 1, 6, 6},  {left + 2, top + 2, -6, -6, 1, 1, 6, 6},
      {left + w, top + 2, 6, -6, 1, 1, 6, 6}, {left + 2, top + h, -6, 6, 1, 1, 6, 6},
      {left + 3, top - 1, w - 3, -3, 0, 3, 1, 3}, {left + w, top + 3, 6, h - 3, 0, 0, 6, 1},
      {left + 3, top + h, w - 3, 6, 0, 0, 1, 6},  {left - 1, top + 3, -3, h - 3, 3, 0, 3, 1},
  };
  for (const Copy& c : copies) {
    StretchBlt(dc, c.x, c.y, c.width, c.height, memory.Get(), c.sx, c.sy, c.sw, c.sh, SRCCOPY);
  }
}

void DrawArrowGlyph(COLORREF colour, HDC dc, const RECT& rect, int direction) {
  if (direction < 0 || direction > 3) return;
  int x = rect.left + (rect.right - rect.left) / 2;
  int y = rect.top + (rect.bottom - rect.top) / 2;
  // Step k draws 2k + 1 pixels across the arrow's axis. For a rectangle from 0 to 10 and direction
  // 0, x is 5: the tip is at column 4 and the 7-pixel base at column 7.
  for (int k = 0; k < 4; ++k) {
    for (int s = -k; s <= k; ++s) {
      switch (direction) {
        case 0:
          SetPixel(dc, x - 1 + k, y + s, colour);
          break;
        case 1:
          SetPixel(dc, x + s, y - 1 + k, colour);
          break;
        case 2:
          SetPixel(dc, x + 1 - k, y + s, colour);
          break;
        default:
          SetPixel(dc, x + s, y + 1 - k, colour);
          break;
      }
    }
  }
}

void DrawTabShape(const RECT& rect, int direction, HDC dc, HBRUSH brush, HPEN pen) {
  RECT shape = rect;
  switch (direction) {
    case 0:
      shape.right += 2;
      break;
    case 1:
      shape.bottom += 2;
      break;
    case 2:
      shape.left -= 2;
      break;
    case 3:
      shape.top -= 2;
      break;
    default:
      return;
  }
  winkit::SelectScope selectPen(dc, pen);
  winkit::SelectScope selectBrush(dc, brush);
  // A 4 x 4 ellipse gives corners of radius 2, so the 2-pixel extension is just enough to move
  // them past the edge. Nothing is clipped here.
  RoundRect(dc, shape.left, shape.top, shape.right, shape.bottom, 4, 4);
}

void DrawPaletteFrame(int penColour, UiPalette& palette, HDC dc, const RECT& rect, int direction, int brushColour) {
  DrawTabShape(rect, direction, dc, palette.Brush(brushColour), palette.Pen(penColour));
}

void DrawSkinBitmap(const RECT& rect, const UiPalette& palette, HDC dc) {
  if (!palette.SkinBitmap()) return;
  winkit::UniqueMemoryDc memory(CreateCompatibleDC(dc));
  if (!memory) return;
  winkit::SelectScope select(memory.Get(), palette.SkinBitmap());
  // COLORONCOLOR drops surplus rows and columns without blending them. The mode is put back below
  // because dc belongs to the caller.
  int previous = SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory.Get(), 0, 0,
             palette.SkinWidth(), palette.SkinHeight(), SRCCOPY);
  SetStretchBltMode(dc, previous);
}

}  // namespace tovemo
