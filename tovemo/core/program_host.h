// What the program's windows and dialogs take from the running application:
// the repository it opened, the palette they paint with, the application
// window (the main frame) and the services of the view frames. The
// application implements it and the main frame hands it to the views and
// dialogs it makes; the host must outlive every window given it.
// User-interface thread only.
#pragma once

#include <windows.h>

namespace repos {
struct IRepository;
}

namespace tovemo {

class UiPalette;
class ViewServices;

class ProgramHost {
 public:
  virtual ~ProgramHost() = default;
  // Not AddRef'd; null when no repository is open.
  virtual repos::IRepository* Repository() = 0;
  virtual UiPalette& Palette() = 0;
  // The main frame, or null while it does not exist.
  virtual HWND ApplicationWindow() = 0;
  // What the view frames and their panes take from the program
  // (views/frames/view_services.h); null where the program has not wired
  // them.
  virtual ViewServices* FrameServices() = 0;
};

}  // namespace tovemo
