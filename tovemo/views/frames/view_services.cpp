#include "view_services.h"

#include <memory>

#include "kel/interface_ptr.h"
#include "repos/repository.h"
#include "ui_palette.h"

namespace tovemo {
namespace {

UiPalette* g_published = nullptr;
kel::InterfacePtr<repos::IRepository> g_repository;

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

repos::IRepository* ViewRepository() {
  return g_repository.Get();
}

void SetViewRepository(repos::IRepository* repository) {
  g_repository = kel::InterfacePtr<repos::IRepository>(repository);
}

}  // namespace tovemo
