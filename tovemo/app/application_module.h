// The application module of the main program: the window library's module
// (resource instance, loop map, module lock) plus the program's two global
// objects, the Application and the UiPalette, which live between module
// initialisation and termination.
#pragma once

#include <windows.h>

namespace tovemo {

class Application;
class UiPalette;

struct ApplicationModule {
  Application* m_application = nullptr;
  UiPalette* m_palette = nullptr;
};

ApplicationModule& AppModule();

// A new Application and a new UiPalette; E_OUTOFMEMORY after undoing both
// when either cannot be made.
HRESULT InitializeModule();
// Deletes the palette, then the application (those that exist).
void TerminateModule();

}  // namespace tovemo
