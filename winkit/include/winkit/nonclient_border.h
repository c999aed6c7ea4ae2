// A thin non-client border of a window (mixin): the client area is inset by
// the border widths after the default computation, and the ring between the
// window rectangle and the inset is filled in the border colour after the
// default painting. The host chains its map to ProcessBorderMessage.
#pragma once

#include <windows.h>

namespace winkit {

class NonClientBorder {
 public:
  NonClientBorder(int left, int top, int right, int bottom) : m_widths{left, top, right, bottom} {}
  virtual ~NonClientBorder() = default;

  const RECT& BorderWidths() const { return m_widths; }
  void SetBorderWidths(int left, int top, int right, int bottom) { m_widths = {left, top, right, bottom}; }

  bool ProcessBorderMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 protected:
  // The colour of the ring; the button-shadow colour by default.
  virtual COLORREF NonClientBorderColour() const { return GetSysColor(COLOR_BTNSHADOW); }

 private:
  RECT m_widths;
};

}  // namespace winkit
