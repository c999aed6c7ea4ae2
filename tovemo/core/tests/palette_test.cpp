// The palette: the colour table, pens and brushes dropped on a colour change,
// the fonts, the themes, the skin bitmap, and the net bar's names.
#include <windows.h>

#include <gtest/gtest.h>

#include "colour_model.h"
#include "ui_palette.h"
#include "winkit/window_module.h"

using tovemo::UiPalette;

namespace {

// A top-level window for device contexts and themes.
class PaletteTest : public ::testing::Test {
 protected:
  // The window is never shown; it only supplies a device context and a window to open themes for.
  void SetUp() override {
    m_window = CreateWindowExW(0, L"STATIC", L"palette", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
  }
  void TearDown() override { DestroyWindow(m_window); }
  HWND m_window = nullptr;
};

const UiPalette::SystemColours kClassic = {RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),
                                           RGB(255, 255, 255), -1};

}  // namespace

TEST_F(PaletteTest, FixedColoursAsTheTableGivesThem) {
  UiPalette palette;
  palette.LoadFixedColours();
  // Entry i is colour 24 + i as 0xBBGGRR, the byte order of COLORREF: 0xA03200 is blue 160, green
  // 50, red 0, which is RGB(0, 50, 160). Entry 23, colour 47, is not a table value but is computed
  // from colour 41.
  const COLORREF expected[31] = {0x000000, 0x1E1E1E, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xE1E1E1, 0x99A8AC, 0xA03200,
                                 0xA03200, 0x0000FF, 0xF5F4F2, 0xFFFEFD, 0xFFFFFF, 0xF5F4F2, 0x8C744D, 0x666666,
                                 0xFFFFFF, 0xF0E5DD, 0x666666, 0x000000, 0xF0E5DD, 0x666666, 0xFFFFFF, 0xEBEBEB,
                                 0x808080, 0x99A8AC, 0x3C3C3C, 0x0000FF, 0xFF0000, 0xFFFFFF, 0x808080};
  for (int i = 0; i < 31; ++i) EXPECT_EQ(palette.Colour(24 + i), expected[i]) << 24 + i;
  // The error text is red, the information text dark blue.
  EXPECT_EQ(palette.Colour(33), RGB(255, 0, 0));
  EXPECT_EQ(palette.Colour(31), RGB(0, 50, 160));
  // -1 and 55 are the nearest indexes outside the table on either side; both must give 0.
  EXPECT_EQ(palette.Colour(-1), 0u);
  EXPECT_EQ(palette.Colour(55), 0u);
}

TEST_F(PaletteTest, SystemColoursAndTheirDerivations) {
  // ComputeSystemColours is static and takes its input as a parameter, so the result does not
  // depend on the colours set on the machine that runs the test.
  std::array<COLORREF, 24> c = UiPalette::ComputeSystemColours(kClassic);
  EXPECT_EQ(c[0], RGB(212, 208, 200));
  EXPECT_EQ(c[1], RGB(128, 128, 128));
  EXPECT_EQ(c[2], tovemo::Lighten(c[1], 50));
  EXPECT_EQ(c[3], RGB(64, 64, 64));
  EXPECT_EQ(c[4], c[1]);
  EXPECT_EQ(c[6], RGB(10, 36, 106));
  EXPECT_EQ(c[7], tovemo::Blend(RGB(255, 255, 255), RGB(10, 36, 106)));
  EXPECT_EQ(c[9], c[6]);
  EXPECT_EQ(c[12], c[6]);
  EXPECT_EQ(c[11], tovemo::Lighten(c[10], 75));
  for (int i = 15; i < 24; ++i) {
    EXPECT_EQ(GetRValue(c[i]), GetGValue(c[i])) << i;  // greys
    EXPECT_EQ(GetGValue(c[i]), GetBValue(c[i])) << i;
    // Colour 15 is the grey of colour 6 and 23 that of 14, hence the distance of 9.
    EXPECT_EQ(c[i], tovemo::Grey(c[i - 9])) << i;
  }
  // On a display of 256 colours the selection base is the highlight itself.
  UiPalette::SystemColours few = kClassic;
  few.numColours = 256;
  EXPECT_EQ(UiPalette::ComputeSystemColours(few)[7], RGB(10, 36, 106));
}

TEST_F(PaletteTest, ANewHighlightDropsTheCachedPensAndBrushesOfColours6To23Only) {
  UiPalette palette;
  palette.LoadFixedColours();
  palette.ApplySystemColours(kClassic);
  // Every pen and brush is made first, so that one missing later can only have been dropped.
  for (int i = 0; i < UiPalette::kColourCount; ++i) {
    ASSERT_NE(palette.Pen(i), nullptr);
    ASSERT_NE(palette.Brush(i), nullptr);
  }
  // These handles are compared after the change, to show that the objects of unchanged colours
  // were kept and not made again.
  HPEN fixedPen = palette.Pen(40);
  HBRUSH facePen = palette.Brush(0);
  COLORREF fixed[31];
  for (int i = 0; i < 31; ++i) fixed[i] = palette.Colour(24 + i);

  UiPalette::SystemColours changed = kClassic;
  // Colours 6 to 14 are built from the highlight and 15 to 23 are their greys, so this one field
  // reaches all 18. Face and shadow, the sources of 0 to 5, stay as they were.
  changed.highlight = RGB(0, 120, 215);
  palette.ApplySystemColours(changed);
  // HasPen and HasBrush are asked here because Pen and Brush would make the missing object and
  // hide the drop.
  for (int i = 6; i < 24; ++i) {
    EXPECT_FALSE(palette.HasPen(i)) << i;
    EXPECT_FALSE(palette.HasBrush(i)) << i;
  }
  EXPECT_EQ(palette.Colour(6), RGB(0, 120, 215));
  // Colours 0-5 and 24-54 did not change: their objects stay.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(palette.HasPen(i)) << i;
  EXPECT_EQ(palette.Brush(0), facePen);
  EXPECT_EQ(palette.Pen(40), fixedPen);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(palette.Colour(24 + i), fixed[i]);
  // The next use makes them anew in the new colour.
  LOGPEN pen = {};
  // Pen(6) makes the pen here, and GetObjectW reads the colour from the GDI object itself, not
  // from the palette's table.
  GetObjectW(palette.Pen(6), sizeof(pen), &pen);
  EXPECT_EQ(pen.lopnColor, RGB(0, 120, 215));
}

TEST_F(PaletteTest, FontsFollowTheBaseBySizeAndStyle) {
  LOGFONTW base = {};
  // With a negative height, larger means further below zero: two sizes up from -11 is -13, one
  // size down is -10.
  base.lfHeight = -11;
  base.lfWeight = FW_NORMAL;
  auto fonts = UiPalette::MakeFontDescriptions(base);
  // The cases sample each group: 0 to 3 at the base size, 4 and 7 smaller, 8 and 11 larger by 2,
  // then the three single fonts 12 to 14.
  struct Case {
    int index, height, weight;
    bool italic, underline;
  } cases[] = {
      {0, -11, FW_NORMAL, false, false}, {1, -11, FW_BOLD, false, false}, {2, -11, FW_NORMAL, true, false},
      {3, -11, FW_BOLD, true, false},    {4, -10, FW_NORMAL, false, false}, {7, -10, FW_BOLD, true, false},
      {8, -13, FW_NORMAL, false, false}, {11, -13, FW_BOLD, true, false}, {12, -12, FW_BOLD, false, false},
      {13, -11, FW_BOLD, false, false},  {14, -11, FW_BOLD, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fonts[c.index].lfHeight, c.height) << c.index;
    EXPECT_EQ(fonts[c.index].lfWeight, c.weight) << c.index;
    EXPECT_EQ(fonts[c.index].lfItalic != 0, c.italic) << c.index;
    EXPECT_EQ(fonts[c.index].lfUnderline != 0, c.underline) << c.index;
  }
  // A positive height shrinks by one and grows away from zero as well.
  base.lfHeight = 12;
  fonts = UiPalette::MakeFontDescriptions(base);
  EXPECT_EQ(fonts[4].lfHeight, 11);
  EXPECT_EQ(fonts[8].lfHeight, 14);
  EXPECT_EQ(fonts[12].lfHeight, 13);

  UiPalette palette;
  // The base is now the machine's own font, so the checks compare fonts with each other and expect
  // no fixed heights.
  ASSERT_TRUE(palette.LoadSystemColoursAndFonts(m_window));
  for (int i = 0; i < UiPalette::kFontCount; ++i) {
    EXPECT_NE(palette.Font(i), nullptr) << i;
    EXPECT_GT(palette.Metrics(i).tmHeight, 0) << i;
  }
  EXPECT_GT(palette.Metrics(8).tmHeight, palette.Metrics(4).tmHeight);
  EXPECT_GT(palette.AverageCharWidth(), 0);
  EXPECT_EQ(palette.AverageCharWidth(), palette.Metrics(0).tmAveCharWidth);
  EXPECT_EQ(palette.CaptionFont(), palette.Font(12));
  EXPECT_EQ(palette.LinkFont(), palette.Font(13));
  EXPECT_EQ(palette.AlternativeLinkFont(), palette.Font(14));
  palette.DeleteFonts();
  EXPECT_EQ(palette.Font(0), nullptr);
}

TEST_F(PaletteTest, ThemesWithoutAVisualStyleLeaveNullHandlesAndA9By9Glyph) {
  UiPalette palette;
  // OpenThemes succeeds with or without visual styles; a null tree theme is a normal result, so
  // the test branches on it.
  ASSERT_TRUE(palette.OpenThemes(m_window));
  if (!palette.TreeTheme()) {
    EXPECT_EQ(palette.TreeGlyphSize().cx, 9);
    EXPECT_EQ(palette.TreeGlyphSize().cy, 9);
  } else {
    EXPECT_GT(palette.TreeGlyphSize().cx, 0);
  }
  palette.RefreshThemes(m_window);
  EXPECT_GT(palette.TreeGlyphSize().cx, 0);
}

TEST_F(PaletteTest, SkinBitmapFromTheResourceModuleOr25By25) {
  UiPalette missing;  // the test executable has no bitmap 302
  missing.LoadFixedColours();
  EXPECT_EQ(missing.SkinBitmap(), nullptr);
  EXPECT_EQ(missing.SkinWidth(), 25);
  EXPECT_EQ(missing.SkinHeight(), 25);

  HMODULE skinpak = LoadLibraryW(L"skinpak.dll");
  ASSERT_NE(skinpak, nullptr);
  // SetResourceInstance hands back the earlier instance, which is restored at the end so that
  // later tests load from it again.
  HINSTANCE previous = winkit::WindowModule().SetResourceInstance(skinpak);
  {
    UiPalette palette;
    palette.LoadFixedColours();
    ASSERT_TRUE(palette.LoadSystemColoursAndFonts(m_window));
    EXPECT_NE(palette.SkinBitmap(), nullptr);
    EXPECT_EQ(palette.SkinWidth(), 8);
    EXPECT_EQ(palette.SkinHeight(), 28);
    // The bar takes the larger of the two: a caption font 16 high gives 24, so the skin's 28 wins,
    // while one 22 high gives 30.
    int caption = palette.Metrics(12).tmHeight + 8;
    EXPECT_EQ(palette.MinimumBarHeight(), caption > 28 ? caption : 28);
  }
  winkit::WindowModule().SetResourceInstance(previous);
  FreeLibrary(skinpak);
}
