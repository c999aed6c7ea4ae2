// The application's pieces that the dialogs and wizards reach beside the
// program host's repository and application window: the network
// node's dispatch object, the settings and the palette. The application
// fills the one record at start-up and clears it at teardown; the dialogs
// hold no reference beyond one modal run. User-interface thread only.
#pragma once

#include <windows.h>

struct INodeDispatch;

namespace tovemo {

class Settings;
class UiPalette;

struct ShellServices {
  INodeDispatch* node = nullptr;
  Settings* settings = nullptr;
  UiPalette* palette = nullptr;
};

ShellServices& CurrentShell();

}  // namespace tovemo
