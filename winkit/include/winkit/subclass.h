// Takes over an existing window (a control of a dialog, a child made by
// someone else): its messages go through the object's map first and then
// to the window's own procedure. Released at Unsubclass or WM_NCDESTROY.
//
// The window's procedure is replaced and the object found in a table of
// the process: a window property (what SetWindowSubclass keeps) is read
// from Wine's server on every message, twice with DefSubclassProc.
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

  // The window's own procedure, as if the object were not there (what a
  // handler calls to run the control's processing around its own).
  LRESULT CallOwnProcedure(UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace winkit
