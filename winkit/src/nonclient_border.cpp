/*
 * Gives a window a flat border of its own in the non-client area. WM_NCCALCSIZE reserves the
 * widths in `m_widths`, and WM_NCPAINT fills a ring of the same widths; both let the default
 * procedure go first.
 */
#include "winkit/nonclient_border.h"

namespace winkit {

bool NonClientBorder::ProcessBorderMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_NCCALCSIZE: {
      result = DefWindowProcW(window, message, wParam, lParam);
      // The default procedure has turned this rectangle into the client area, so the border comes
      // off what it left. wParam tells which of the two structures lParam points to.
      RECT* client = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      client->left += m_widths.left;
      client->top += m_widths.top;
      client->right -= m_widths.right;
      client->bottom -= m_widths.bottom;
      // A window smaller than its borders gets an empty client area, not an inverted one.
      if (client->right < client->left) client->right = client->left;
      if (client->bottom < client->top) client->bottom = client->top;
      return true;
    }
    case WM_NCPAINT: {
      result = DefWindowProcW(window, message, wParam, lParam);
      HDC dc = GetWindowDC(window);
      if (!dc) return true;
      RECT outer;
      GetWindowRect(window, &outer);
      // A window DC has its origin at the window's top-left corner, not the screen's.
      OffsetRect(&outer, -outer.left, -outer.top);
      RECT inner = {outer.left + m_widths.left, outer.top + m_widths.top, outer.right - m_widths.right,
                    outer.bottom - m_widths.bottom};
      HRGN ring = CreateRectRgnIndirect(&outer);
      HRGN hole = CreateRectRgnIndirect(&inner);
      if (ring && hole && CombineRgn(ring, ring, hole, RGN_DIFF) != ERROR) {
        HBRUSH brush = CreateSolidBrush(NonClientBorderColour());
        if (brush) {
          FillRgn(dc, ring, brush);
          DeleteObject(brush);
        }
      }
      if (hole) DeleteObject(hole);
      if (ring) DeleteObject(ring);
      ReleaseDC(window, dc);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace winkit
