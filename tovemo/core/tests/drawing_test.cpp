// The palette's drawing functions, read back pixel by pixel from a bitmap.
#include <windows.h>

#include <gtest/gtest.h>

#include "palette_drawing.h"
#include "ui_palette.h"
#include "winkit/gdi.h"
#include "winkit/window_module.h"

namespace {

// A 64 x 64 bitmap of 32 bits per pixel in a memory device context.
class Canvas {
 public:
  Canvas() {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = -64;  // top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    m_dc.Reset(CreateCompatibleDC(nullptr));
    m_bitmap.Reset(CreateDIBSection(m_dc.Get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0));
    m_previous = SelectObject(m_dc.Get(), m_bitmap.Get());
    Fill(RGB(255, 255, 255));
  }
  ~Canvas() { SelectObject(m_dc.Get(), m_previous); }
  HDC Dc() const { return m_dc.Get(); }
  void Fill(COLORREF colour) {
    GdiFlush();
    for (int i = 0; i < 64 * 64; ++i) m_bits[i] = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  }
  COLORREF At(int x, int y) const {
    GdiFlush();
    DWORD p = m_bits[y * 64 + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  winkit::UniqueMemoryDc m_dc;
  winkit::UniqueBitmap m_bitmap;
  HGDIOBJ m_previous = nullptr;
  DWORD* m_bits = nullptr;
};

}  // namespace

TEST(PaletteDrawing, GradientRectFillsOrShades) {
  Canvas canvas;
  RECT rect = {4, 4, 36, 12};
  tovemo::DrawGradientRect(RGB(245, 244, 242), RGB(245, 244, 242), rect, canvas.Dc());
  EXPECT_EQ(canvas.At(4, 4), RGB(245, 244, 242));
  EXPECT_EQ(canvas.At(35, 11), RGB(245, 244, 242));
  EXPECT_EQ(canvas.At(36, 11), RGB(255, 255, 255));  // nothing outside
  EXPECT_EQ(GetBkColor(canvas.Dc()), RGB(255, 255, 255));  // the background colour is put back

  tovemo::DrawGradientRect(RGB(0, 0, 0), RGB(240, 120, 60), rect, canvas.Dc());
  COLORREF left = canvas.At(4, 8), middle = canvas.At(20, 8), right = canvas.At(35, 8);
  EXPECT_LE(GetRValue(left), 10);
  EXPECT_GE(GetRValue(right), 225);
  EXPECT_GT(GetRValue(middle), GetRValue(left));
  EXPECT_LT(GetRValue(middle), GetRValue(right));
  EXPECT_EQ(canvas.At(20, 4), canvas.At(20, 11));  // horizontal: the same down a column
}

TEST(PaletteDrawing, ArrowGlyphsAreTrianglesOf1357PixelsRoundTheCentre) {
  Canvas canvas;
  RECT rect = {10, 10, 30, 30};  // centre (20, 20)
  tovemo::DrawArrowGlyph(RGB(255, 0, 0), canvas.Dc(), rect, 0);  // left: tip at x 19, base at x 22
  const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);
  EXPECT_EQ(canvas.At(19, 20), red);
  EXPECT_EQ(canvas.At(19, 19), white);
  EXPECT_EQ(canvas.At(20, 19), red);
  EXPECT_EQ(canvas.At(20, 22), white);
  EXPECT_EQ(canvas.At(22, 17), red);
  EXPECT_EQ(canvas.At(22, 23), red);
  EXPECT_EQ(canvas.At(22, 24), white);
  EXPECT_EQ(canvas.At(23, 20), white);
  EXPECT_EQ(canvas.At(18, 20), white);

  canvas.Fill(white);
  tovemo::DrawArrowGlyph(red, canvas.Dc(), rect, 3);  // down: tip at y 21, base at y 18
  EXPECT_EQ(canvas.At(20, 21), red);
  EXPECT_EQ(canvas.At(21, 21), white);
  EXPECT_EQ(canvas.At(17, 18), red);
  EXPECT_EQ(canvas.At(23, 18), red);
  EXPECT_EQ(canvas.At(20, 17), white);

  canvas.Fill(white);
  tovemo::DrawArrowGlyph(red, canvas.Dc(), rect, 4);  // no such direction
  for (int y = 10; y < 30; ++y) {
    for (int x = 10; x < 30; ++x) ASSERT_EQ(canvas.At(x, y), white);
  }
}

TEST(PaletteDrawing, TabShapeAndPaletteFrameHideTheRoundedCornersOfOneSide) {
  Canvas canvas;
  tovemo::UiPalette palette;
  palette.LoadFixedColours();
  RECT rect = {10, 10, 40, 30};
  // Direction 1: the bottom edge goes 2 pixels further, so its corners fall
  // outside the rectangle; the top ones stay round.
  tovemo::DrawPaletteFrame(39, palette, canvas.Dc(), rect, 1, 44);
  EXPECT_EQ(canvas.At(10, 10), RGB(255, 255, 255));      // a rounded top corner
  EXPECT_EQ(canvas.At(10, 20), palette.Colour(39));      // the frame on the left
  EXPECT_EQ(canvas.At(20, 20), palette.Colour(44));      // filled with the brush
  EXPECT_EQ(canvas.At(10, 28), palette.Colour(39));      // the left edge runs on down
  EXPECT_EQ(canvas.At(20, 31), palette.Colour(39));      // the bottom edge moved down by 2
  EXPECT_TRUE(palette.HasPen(39));
  EXPECT_TRUE(palette.HasBrush(44));

  canvas.Fill(RGB(255, 255, 255));
  tovemo::DrawTabShape(rect, 7, canvas.Dc(), palette.Brush(44), palette.Pen(39));  // nothing
  EXPECT_EQ(canvas.At(20, 20), RGB(255, 255, 255));
}

TEST(PaletteDrawing, SoftShadowTileAndItsPlaceRoundTheRectangle) {
  COLORREF tile[7][7];
  tovemo::SoftShadowTile(RGB(255, 255, 255), tile);
  EXPECT_EQ(tile[0][0], RGB(185, 185, 185));  // 255 - 70
  EXPECT_EQ(tile[0][6], RGB(255, 255, 255));
  EXPECT_EQ(tile[3][0], RGB(235, 235, 235));  // 255 - 20
  // (i, j) and (j, i) with e = d[i - 1]: colour - e + j * (e / 6).
  EXPECT_EQ(tile[1][1], RGB(255 - 70 + 11, 255 - 70 + 11, 255 - 70 + 11));
  EXPECT_EQ(tile[2][5], RGB(255 - 7 + 2 * 1, 255 - 7 + 2, 255 - 7 + 2));
  EXPECT_EQ(tile[5][2], tile[2][5]);
  EXPECT_EQ(tile[6][6], RGB(255 - 2 + 0, 253, 253));

  // A dark colour is floored at 0 instead of wrapping round to a light one.
  tovemo::SoftShadowTile(RGB(30, 60, 90), tile);
  EXPECT_EQ(tile[0][0], RGB(0, 0, 20));
  EXPECT_EQ(tile[0][1], RGB(0, 3, 33));

  Canvas canvas;
  RECT rect = {10, 10, 40, 30};
  tovemo::DrawSoftShadow(rect, canvas.Dc(), RGB(255, 255, 255));
  tovemo::SoftShadowTile(RGB(255, 255, 255), tile);
  // The lower-right corner block starts with tile (1, 1) at (right, bottom).
  EXPECT_EQ(canvas.At(40, 30), tile[1][1]);
  EXPECT_EQ(canvas.At(45, 35), tile[6][6]);
  // Along the bottom edge the first column of the tile repeats.
  EXPECT_EQ(canvas.At(20, 30), tile[0][0]);
  EXPECT_EQ(canvas.At(20, 32), tile[2][0]);
  // The rectangle itself is not drawn on.
  EXPECT_EQ(canvas.At(25, 20), RGB(255, 255, 255));
}

TEST(PaletteDrawing, SkinBitmapIsStretchedIntoTheRectangle) {
  HMODULE skinpak = LoadLibraryW(L"skinpak.dll");
  ASSERT_NE(skinpak, nullptr);
  HINSTANCE previous = winkit::WindowModule().SetResourceInstance(skinpak);
  {
    tovemo::UiPalette palette;
    palette.LoadFixedColours();
    Canvas canvas;
    RECT bar = {0, 0, 64, 56};  // twice the skin's height
    palette.DrawBarBackground(canvas.Dc(), bar);
    COLORREF top = canvas.At(30, 0), bottom = canvas.At(30, 55);
    EXPECT_EQ(top, RGB(0xFB, 0xFC, 0xFD));
    EXPECT_EQ(bottom, RGB(0xDC, 0xE3, 0xEA));
    EXPECT_EQ(canvas.At(0, 0), canvas.At(63, 0));  // stretched across
  }
  winkit::WindowModule().SetResourceInstance(previous);
  FreeLibrary(skinpak);
}
