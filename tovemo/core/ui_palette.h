// The colours, pens, brushes, fonts, visual-style handles and skin bitmap
// the program's own windows paint with. One object for the whole run, used
// on the user-interface thread; the main frame fills it at creation
// (LoadFixedColours, LoadSystemColoursAndFonts, OpenThemes) and refreshes it
// on WM_WININICHANGE (DeleteFonts, LoadSystemColoursAndFonts) and
// WM_THEMECHANGED (RefreshThemes).
//
// Colours 0-23 follow the system colours, 24-54 are fixed. Pens and brushes
// are made on first use per colour and kept until that colour changes.
#pragma once

#include <windows.h>

#include <array>

#include "winkit/gdi.h"

namespace tovemo {

typedef void* ThemeHandle;  // HTHEME of the visual-style library

class UiPalette {
 public:
  static constexpr int kColourCount = 55;
  static constexpr int kFontCount = 15;
  static constexpr UINT kSkinBitmapId = 302;
  static constexpr int kDefaultSkinSize = 25;

  // The system colours the first 24 colours are made of.
  struct SystemColours {
    COLORREF buttonFace;
    COLORREF buttonShadow;
    COLORREF highlight;
    COLORREF window;
    int numColours;  // GetDeviceCaps NUMCOLORS of the display (-1: more than 256)
  };

  UiPalette();
  ~UiPalette();
  UiPalette(const UiPalette&) = delete;
  UiPalette& operator=(const UiPalette&) = delete;

  // Colours 24-54 and the skin bitmap 302 of the resource instance.
  void LoadFixedColours();
  // Colours 0-23 from the system, the 15 fonts and their metrics (read in
  // the window's device context).
  bool LoadSystemColoursAndFonts(HWND window);
  bool OpenThemes(HWND window);
  void RefreshThemes(HWND window);
  void DeleteFonts();

  static SystemColours ReadSystemColours(HWND window);
  // Colours 0-23 of a set of system colours, in index order.
  static std::array<COLORREF, 24> ComputeSystemColours(const SystemColours& system);
  // Stores colours 0-23; a colour that changed drops its pen and brush.
  void ApplySystemColours(const SystemColours& system);
  // The 15 font descriptions of a base font (the icon-title font).
  static std::array<LOGFONTW, kFontCount> MakeFontDescriptions(const LOGFONTW& base);

  COLORREF Colour(int index) const;
  // A changed colour drops its cached pen and brush.
  void SetColour(int index, COLORREF colour);
  HPEN Pen(int index);      // solid, width 1; made on first use
  HBRUSH Brush(int index);  // solid; made on first use
  // Whether a pen or brush is cached now (for tests and diagnostics).
  bool HasPen(int index) const;
  bool HasBrush(int index) const;

  HFONT Font(int index) const;
  const LOGFONTW& FontDescription(int index) const;
  const TEXTMETRICW& Metrics(int index) const;

  ThemeHandle RebarTheme() const { return m_rebarTheme; }
  ThemeHandle TreeTheme() const { return m_treeTheme; }
  SIZE TreeGlyphSize() const { return m_glyphSize; }

  HBITMAP SkinBitmap() const { return m_skin.Get(); }
  int SkinWidth() const { return m_skinWidth; }
  int SkinHeight() const { return m_skinHeight; }

  // What the net bar paints with.
  int AverageCharWidth() const;       // of font 0
  HFONT CaptionFont() const;          // font 12: larger by 1, bold
  HFONT LinkFont() const;             // font 13: base, bold (a plain text at the right)
  HFONT AlternativeLinkFont() const;  // font 14: base, bold, underlined (an address)
  int MinimumBarHeight() const;       // the skin's height, or the caption font's height + 8 when larger
  void DrawBarBackground(HDC dc, const RECT& rect) const;  // the skin bitmap stretched

 private:
  void CloseThemes();

  std::array<COLORREF, kColourCount> m_colours{};
  std::array<winkit::UniquePen, kColourCount> m_pens;
  std::array<winkit::UniqueBrush, kColourCount> m_brushes;
  std::array<LOGFONTW, kFontCount> m_fontDescriptions{};
  std::array<winkit::UniqueFont, kFontCount> m_fonts;
  std::array<TEXTMETRICW, kFontCount> m_metrics{};
  ThemeHandle m_rebarTheme = nullptr;
  ThemeHandle m_treeTheme = nullptr;
  SIZE m_glyphSize = {0, 0};
  winkit::UniqueBitmap m_skin;
  int m_skinWidth = 0;
  int m_skinHeight = 0;
};

}  // namespace tovemo
