// Takes over an existing window (a control of a dialog, a child made by
// someone else): its messages go through the object's map first and then
// to the window's own procedure. Released at Unsubclass or WM_NCDESTROY.
#pragma once

#include <windows.h>

#include "winkit/window.h"

namespace winkit {

class SubclassedWindow : public WindowBase {
 public:
  ~SubclassedWindow() override;

  // False when the object already holds a window or the call fails.
  bool Subclass(HWND window);
  void Unsubclass();
};

}  // namespace winkit
