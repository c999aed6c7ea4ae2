// The translucent popup ("TovemoDragWindow") that shows the dragged
// thumbnails under the cursor: layered, disabled and transparent to the
// mouse, so it never takes the focus and WindowFromPoint never finds it.
// It tells the target grid with WM_DRAGOVERTARGET when the cursor enters
// or leaves it. The object deletes itself with its window.
#pragma once

#include <windows.h>

#include "winkit/window_impl.h"

namespace tovemo {

class DragWindow : public winkit::WindowImpl<DragWindow> {
 public:
  DragWindow();
  ~DragWindow() override;

  static winkit::WindowClassInfo ClassInfo() {
    return {L"TovemoDragWindow", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW + 1, IDC_ARROW, 0};
  }
  bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  void OnFinalMessage(HWND) override { delete this; }

  // Shows `image` (taken over, deleted at Close) at `screen`; false when the
  // window cannot be made (the caller then deletes the object and the image).
  bool Create(const RECT& screen, HWND target, HBITMAP image);
  // The popup to cursor - offset, then the target test.
  void MoveTo(POINT offset, POINT cursor);
  // Deletes the image and destroys the window (and so the object).
  void Close();
  bool OverTarget() const { return m_overTarget; }

 private:
  bool m_overTarget = false;
  HWND m_target = nullptr;
  HDC m_memoryDc = nullptr;
  HGDIOBJ m_original = nullptr;
  HBITMAP m_image = nullptr;
};

}  // namespace tovemo
