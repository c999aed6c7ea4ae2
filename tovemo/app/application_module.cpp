/*
 * Makes and deletes the program's two global objects, whose pointers sit in one static struct.
 */
#include "application_module.h"

#include <new>

#include "application.h"
#include "ui_palette.h"

namespace tovemo {

ApplicationModule& AppModule() {
  static ApplicationModule module;
  return module;
}

HRESULT InitializeModule() {
  ApplicationModule& module = AppModule();
  try {
    module.m_application = new Application();
    module.m_palette = new UiPalette();
    module.m_application->SetPalette(module.m_palette);
    return S_OK;
  } catch (...) {
    // Undoes a partial start: pointers not yet set are still null.
    TerminateModule();
    return E_OUTOFMEMORY;
  }
}

void TerminateModule() {
  ApplicationModule& module = AppModule();
  // The application only borrows the palette, so it lets go before the delete.
  if (module.m_application) module.m_application->SetPalette(nullptr);
  delete module.m_palette;
  module.m_palette = nullptr;
  delete module.m_application;
  module.m_application = nullptr;
}

}  // namespace tovemo
