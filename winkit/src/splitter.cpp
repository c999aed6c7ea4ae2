/*
 * Divides a rectangle of a host window between two panes, with a bar the user can drag. Mouse
 * moves go through SetSplitterPos, which clamps the position and has UpdateSplitterLayout move the
 * panes and invalidate the bar. Positions count from the left or top edge of the rectangle, not of
 * the host. Layout, painting and hit testing all ask GetBarRect whether there is a bar and where.
 * A position set while the rectangle has no extent waits until SetSplitterRect finds room for it.
 */
#include "winkit/splitter.h"

#include <windowsx.h>

namespace winkit {

int Splitter::Extent() const { return m_vertical ? m_rect.right - m_rect.left : m_rect.bottom - m_rect.top; }

// The minimum is applied after the upper limit, so the first pane wins when both do not fit: with
// extent 100, bar 4 and minimum 60 the limit is 36, and a position of 50 becomes 36, then 60.
int Splitter::Clamp(int position) const {
  int limit = Extent() - m_barWidth - m_minimumPane;
  if (position > limit) position = limit;
  if (position < m_minimumPane) position = m_minimumPane;
  if (position < 0) position = 0;
  return position;
}

void Splitter::SetPanes(HWND first, HWND second, bool update) {
  m_panes[0] = first;
  m_panes[1] = second;
  if (update) UpdateSplitterLayout();
}

void Splitter::SetPane(int index, HWND pane, bool update) {
  if (index != 0 && index != 1) return;
  m_panes[index] = pane;
  if (update) UpdateSplitterLayout();
}

bool Splitter::SetSplitterPos(int position, bool update) {
  // With no extent there is nothing to clamp against, so the raw request is kept; true here means
  // accepted, not moved.
  if (Extent() <= 0) {
    m_requested = position;
    m_positionPending = true;
    return true;
  }
  int wanted = position == kDefaultPosition ? (Extent() - m_barWidth) / 2 : position;
  wanted = Clamp(wanted);
  m_positionPending = false;
  // An unchanged position skips the layout, and a drag then forces no repaint.
  if (wanted == m_position) return false;
  m_position = wanted;
  if (update) UpdateSplitterLayout();
  return true;
}

void Splitter::SetSinglePaneMode(int mode) {
  if (mode != 0 && mode != 1) mode = kBothPanes;
  m_singlePane = mode;
  if (mode != kBothPanes) m_defaultPane = mode;
}

bool Splitter::FocusDefaultPane() {
  int pane = m_singlePane == kBothPanes ? m_defaultPane : m_singlePane;
  if (!m_panes[pane]) return false;
  SetFocus(m_panes[pane]);
  return true;
}

void Splitter::SetSplitterRect(const RECT* rect, bool update) {
  if (rect) {
    m_rect = *rect;
    m_ownRect = true;
  } else {
    m_ownRect = false;
    if (m_host) GetClientRect(m_host, &m_rect);
  }
  // Update is false here because the layout, if wanted, runs once at the end. Without a waiting
  // request the position is clamped again, so a shrunken rectangle pushes the bar inwards.
  if (m_positionPending && Extent() > 0) {
    SetSplitterPos(m_requested, false);
  } else if (m_position != kDefaultPosition) {
    m_position = Clamp(m_position);
  }
  if (update) UpdateSplitterLayout();
}

bool Splitter::GetBarRect(RECT& bar) const {
  if (m_singlePane != kBothPanes || m_position == kDefaultPosition) return false;
  bar = m_rect;
  if (m_vertical) {
    bar.left = m_rect.left + m_position;
    bar.right = bar.left + m_barWidth;
  } else {
    bar.top = m_rect.top + m_position;
    bar.bottom = bar.top + m_barWidth;
  }
  return true;
}

void Splitter::UpdateSplitterLayout() {
  // The first layout with room centres the bar: extent 600 and bar 4 give 298.
  if (m_position == kDefaultPosition && m_singlePane == kBothPanes && Extent() > 0 && !m_positionPending) {
    m_position = Clamp((Extent() - m_barWidth) / 2);
  }
  RECT first = m_rect, second = m_rect;
  if (m_singlePane == kBothPanes) {
    RECT bar;
    if (GetBarRect(bar)) {
      if (m_vertical) {
        first.right = bar.left;
        second.left = bar.right;
      } else {
        first.bottom = bar.top;
        second.top = bar.bottom;
      }
    }
  }
  const RECT* places[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    HWND pane = m_panes[i];
    if (!pane) continue;
    bool shown = m_singlePane == kBothPanes || m_singlePane == i;
    if (shown) {
      const RECT& r = *places[i];
      SetWindowPos(pane, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
      ShowWindow(pane, SW_HIDE);
    }
  }
  if (m_host) {
    RECT bar;
    if (GetBarRect(bar)) InvalidateRect(m_host, &bar, TRUE);
  }
}

bool Splitter::OnBar(POINT point) const {
  RECT bar;
  return GetBarRect(bar) && PtInRect(&bar, point);
}

void Splitter::DrawSplitterBar(HDC dc, const RECT& bar) {
  FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
}

bool Splitter::ProcessSplitterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (!m_host) m_host = window;
  if (window != m_host) return false;
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        if (!m_ownRect) SetSplitterRect(nullptr, true);
        else UpdateSplitterLayout();
      }
      result = 0;
      return false;  // the host may size more
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT bar;
      if (dc && GetBarRect(bar)) DrawSplitterBar(dc, bar);
      EndPaint(window, &paint);
      result = 0;
      return true;
    }
    case WM_SETCURSOR: {
      POINT point;
      // The message carries no coordinates, so the cursor position is asked for and converted to
      // the host's client area, in which the bar is measured.
      GetCursorPos(&point);
      ScreenToClient(window, &point);
      if (reinterpret_cast<HWND>(wParam) == window && LOWORD(lParam) == HTCLIENT && OnBar(point)) {
        SetCursor(LoadCursorW(nullptr, m_vertical ? IDC_SIZEWE : IDC_SIZENS));
        result = TRUE;
        return true;
      }
      return false;
    }
    case WM_LBUTTONDOWN: {
      POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (!OnBar(point)) return false;
      m_dragging = true;
      // Keeps the distance from the bar's edge to the pointer, so the bar does not jump on the
      // press: with the bar at 298 and a press at 300 it is 2, and a move to 350 asks for 348.
      m_grab = (m_vertical ? point.x - m_rect.left : point.y - m_rect.top) - m_position;
      SetCapture(window);
      SetCursor(LoadCursorW(nullptr, m_vertical ? IDC_SIZEWE : IDC_SIZENS));
      result = 0;
      return true;
    }
    case WM_MOUSEMOVE: {
      if (!m_dragging || GetCapture() != window) return false;
      POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int position = (m_vertical ? point.x - m_rect.left : point.y - m_rect.top) - m_grab;
      if (SetSplitterPos(position, true)) UpdateWindow(window);
      result = 0;
      return true;
    }
    case WM_LBUTTONUP:
      if (!m_dragging) return false;
      // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
      // back into this method.
      m_dragging = false;
      if (GetCapture() == window) ReleaseCapture();
      result = 0;
      return true;
    case WM_CAPTURECHANGED:
      m_dragging = false;
      return false;
    case WM_SETFOCUS:
      FocusDefaultPane();
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace winkit
