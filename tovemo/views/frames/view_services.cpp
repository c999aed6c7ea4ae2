/*
 * Supplies the views' palette: the published one, else a private one built on first use.
 * Publishing stores a bare pointer without ownership; null restores the private palette.
 */
#include "view_services.h"

#include <memory>

#include "ui_palette.h"

namespace tovemo {
namespace {

UiPalette* g_published = nullptr;

UiPalette& OwnPalette() {
  static std::unique_ptr<UiPalette> palette;
  if (!palette) {
    palette.reset(new UiPalette);
    palette->LoadFixedColours();
    palette->LoadSystemColoursAndFonts(nullptr);
  }
  return *palette;
}

}  // namespace

UiPalette& ViewPalette() {
  return g_published ? *g_published : OwnPalette();
}

void SetViewPalette(UiPalette* palette) {
  g_published = palette;
}

}  // namespace tovemo
