#include "palette_colours.h"

#include "shell_services.h"
#include "ui_palette.h"

namespace tovemo {

COLORREF PaletteColour(int index) {
  if (UiPalette* palette = CurrentShell().palette) return palette->Colour(index);
  static UiPalette* fixed = [] {
    UiPalette* palette = new UiPalette();
    palette->LoadFixedColours();
    return palette;
  }();
  return fixed->Colour(index);
}

LRESULT ColourStatic(HDC dc, int colourIndex, HBRUSH brush) {
  SetTextColor(dc, PaletteColour(colourIndex));
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(brush);
}

}  // namespace tovemo
