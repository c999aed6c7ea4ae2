// A scroll button of the picture bar: sends WM_PICTUREBARSCROLL with its
// direction to the bar once when pressed, again after the keyboard delay,
// then at the keyboard repeat rate while the pointer stays on it.
#pragma once

#include <windows.h>

#include "program_host.h"
#include "winkit/window_impl.h"

namespace tovemo {

constexpr UINT WM_PICTUREBARSCROLL = 0x8C84;

class PictureBarButtonWindow : public winkit::WindowImpl<PictureBarButtonWindow> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoPictureBarButtonWindow", 0, 0}; }
  static constexpr UINT_PTR kDelayTimer = 1000;
  static constexpr UINT_PTR kRepeatTimer = 1001;

  PictureBarButtonWindow(ProgramHost& host, int direction) : m_host(host), m_direction(direction) {}

  int Direction() const { return m_direction; }
  bool PressedInside() const { return m_pressedInside; }
  bool Hover() const { return m_hover; }

  // (SPI_GETKEYBOARDDELAY x 250 + 250) ms and 10000 / (SPI_GETKEYBOARDSPEED
  // x 10 + 25) ms; 250 when the query fails.
  static UINT RepeatDelay();
  static UINT RepeatInterval();

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&) { return 0; }
  LRESULT OnEnable(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnLeftButtonDown(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnMouseMove(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnLeftButtonUp(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnTimer(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&) { return 1; }
  void Scroll();

  ProgramHost& m_host;
  int m_direction;
  bool m_pressedInside = false;
  bool m_hover = false;
};

}  // namespace tovemo
