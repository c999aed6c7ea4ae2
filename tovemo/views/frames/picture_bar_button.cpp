/*
 * Drives an arrow button that scrolls its parent bar, once on the press and then repeatedly while
 * it is held. The press takes the mouse capture and starts a delay timer, which gives way to a
 * repeat timer; losing the capture ends both. The flags m_pressedInside and m_hover are set by the
 * mouse handlers and read by OnPaint to pick the colours.
 */
#include "picture_bar_button.h"

#include "palette_drawing.h"
#include "ui_palette.h"
#include "winkit/gdi.h"
#include "winkit/message_map.h"

namespace tovemo {

UINT PictureBarButtonWindow::RepeatDelay() {
  int value = 0;
  if (!SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &value, 0)) return 250;
  // The system setting runs from 0 to 3, which gives 250 to 1000 milliseconds.
  return static_cast<UINT>(value * 250 + 250);
}

UINT PictureBarButtonWindow::RepeatInterval() {
  DWORD value = 0;
  if (!SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &value, 0)) return 250;
  // The setting runs from 0 to 31: 0 gives 10000 / 25 = 400 milliseconds, 31 gives 10000 / 335 =
  // 29 after integer division. The added 25 also keeps the divisor from being 0.
  return 10000 / (value * 10 + 25);
}

void PictureBarButtonWindow::Scroll() {
  HWND bar = GetParent(m_hwnd);
  // Sent, not posted, so the bar has handled one step before the next is asked for.
  if (bar) SendMessageW(bar, WM_PICTUREBARSCROLL, static_cast<WPARAM>(m_direction), 0);
}

LRESULT PictureBarButtonWindow::OnEnable(UINT, WPARAM, LPARAM, bool&) {
  InvalidateRect(m_hwnd, nullptr, FALSE);
  UpdateWindow(m_hwnd);
  return 0;
}

LRESULT PictureBarButtonWindow::OnLeftButtonDown(UINT, WPARAM, LPARAM, bool&) {
  SetCapture(m_hwnd);
  // The pressed state depends on really holding the capture, because OnCaptureChanged is what
  // clears it again.
  if (GetCapture() == m_hwnd) {
    m_pressedInside = true;
    InvalidateRect(m_hwnd, nullptr, FALSE);
  }
  SetTimer(m_hwnd, kDelayTimer, RepeatDelay(), nullptr);
  Scroll();
  return 0;
}

LRESULT PictureBarButtonWindow::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam == kDelayTimer) {
    // SetTimer timers keep firing, so this one is stopped to act only once before the repeat timer
    // takes over.
    KillTimer(m_hwnd, kDelayTimer);
    if (m_pressedInside) {
      Scroll();
      SetTimer(m_hwnd, kRepeatTimer, RepeatInterval(), nullptr);
    }
  } else if (wParam == kRepeatTimer) {
    // While the cursor is outside but the button is still held, the timer runs on without
    // scrolling, and scrolling resumes when the cursor returns.
    if (m_pressedInside) {
      Scroll();
    } else if (GetCapture() != m_hwnd) {
      KillTimer(m_hwnd, kRepeatTimer);
    }
  } else {
    handled = false;
  }
  return 0;
}

LRESULT PictureBarButtonWindow::OnMouseMove(UINT, WPARAM, LPARAM, bool&) {
  if (GetCapture() == m_hwnd) {
    POINT cursor = {};
    GetCursorPos(&cursor);
    RECT window = {};
    GetWindowRect(m_hwnd, &window);
    // Both the cursor position and the window rectangle are in screen coordinates, so they compare
    // directly.
    bool inside = PtInRect(&window, cursor) != FALSE;
    if (inside != m_pressedInside) {
      m_pressedInside = inside;
      InvalidateRect(m_hwnd, nullptr, FALSE);
    }
  } else {
    if (!m_hover) {
      m_hover = true;
      InvalidateRect(m_hwnd, nullptr, FALSE);
    }
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hwnd, 0};
    // A leave request is used up by one WM_MOUSELEAVE, so it is made again on moves; without it
    // the hover look would stay after the cursor has gone.
    TrackMouseEvent(&track);
  }
  return 0;
}

LRESULT PictureBarButtonWindow::OnLeftButtonUp(UINT, WPARAM, LPARAM, bool&) {
  // Releasing the capture brings WM_CAPTURECHANGED, and OnCaptureChanged then stops the timers and
  // clears the pressed state.
  if (GetCapture() == m_hwnd) ReleaseCapture();
  return 0;
}

LRESULT PictureBarButtonWindow::OnCaptureChanged(UINT, WPARAM, LPARAM, bool&) {
  // The press is over however the capture went: no repeat survives it.
  KillTimer(m_hwnd, kDelayTimer);
  KillTimer(m_hwnd, kRepeatTimer);
  if (m_pressedInside) {
    m_pressedInside = false;
    InvalidateRect(m_hwnd, nullptr, FALSE);
  }
  return 0;
}

LRESULT PictureBarButtonWindow::OnMouseLeave(UINT, WPARAM, LPARAM, bool&) {
  if (m_hover) {
    m_hover = false;
    InvalidateRect(m_hwnd, nullptr, FALSE);
  }
  return 0;
}

LRESULT PictureBarButtonWindow::OnPaint(UINT, WPARAM, LPARAM, bool&) {
  winkit::PaintScope paint(m_hwnd);
  UiPalette& palette = m_host.Palette();
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  HDC dc = paint.Get();
  // Covers the whole area first, since the handlers invalidate without asking for an erase and the
  // previous look is still there.
  FillRect(dc, &client, palette.Brush(36));
  // The first state that applies wins: disabled, pressed, hover, normal. The frame and arrow
  // colours lie around the chosen index, so a pressed button with k = 39 passes 38 to the frame
  // and draws its arrow in colour 40.
  int k = !IsWindowEnabled(m_hwnd) ? 48 : m_pressedInside ? 39 : m_hover ? 45 : 42;
  DrawPaletteFrame(k, palette, dc, client, m_direction, k - 1);
  DrawArrowGlyph(palette.Colour(k + 1), dc, client, m_direction);
  return 0;
}

bool PictureBarButtonWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                  LRESULT& result) {
  static const winkit::MessageEntry<PictureBarButtonWindow> map[] = {
      winkit::OnMessage(WM_CREATE, &PictureBarButtonWindow::OnCreate),
      winkit::OnMessage(WM_ENABLE, &PictureBarButtonWindow::OnEnable),
      winkit::OnMessage(WM_LBUTTONDOWN, &PictureBarButtonWindow::OnLeftButtonDown),
      winkit::OnMessage(WM_MOUSEMOVE, &PictureBarButtonWindow::OnMouseMove),
      winkit::OnMessage(WM_LBUTTONUP, &PictureBarButtonWindow::OnLeftButtonUp),
      winkit::OnMessage(WM_TIMER, &PictureBarButtonWindow::OnTimer),
      winkit::OnMessage(WM_CAPTURECHANGED, &PictureBarButtonWindow::OnCaptureChanged),
      winkit::OnMessage(WM_MOUSELEAVE, &PictureBarButtonWindow::OnMouseLeave),
      winkit::OnMessage(WM_PAINT, &PictureBarButtonWindow::OnPaint),
      winkit::OnMessage(WM_ERASEBKGND, &PictureBarButtonWindow::OnEraseBackground),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

}  // namespace tovemo
