// What the thumbnail views take from the application object: its palette,
// its repository and its main window. The application publishes them once
// for the run (before the first view window is made) on the user-interface
// thread; views read them there.
#pragma once

#include <windows.h>

namespace repos {
struct IRepository;
}

namespace tovemo {

class UiPalette;

struct AppServices {
  UiPalette* m_palette = nullptr;
  repos::IRepository* m_repository = nullptr;  // not referenced here; lives for the run
  HWND m_applicationWindow = nullptr;
};

// The services the views use from now on (copied).
void PublishAppServices(const AppServices& services);
const AppServices& CurrentAppServices();

}  // namespace tovemo
