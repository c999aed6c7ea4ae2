/*
 * Moves and stretches a dialog's controls when it is resized. Attach records the controls'
 * rectangles together with the client and window sizes, and OnSize computes positions from those
 * records rather than from the current ones, so repeated resizing adds up no error. Attach has to
 * run at the design size, which also becomes the minimum size.
 */
#include "winkit/dialog_layout.h"

namespace winkit {

void DialogLayout::Attach(HWND dialog, const LayoutItem* items, size_t count, bool grip) {
  m_dialog = dialog;
  m_items.clear();
  RECT client;
  GetClientRect(dialog, &client);
  m_client = {client.right, client.bottom};
  RECT window;
  GetWindowRect(dialog, &window);
  m_minimum = {window.right - window.left, window.bottom - window.top};
  // Clipping the children keeps the dialog's background erase from painting over them, which
  // reduces flicker.
  SetWindowLongW(dialog, GWL_STYLE, GetWindowLongW(dialog, GWL_STYLE) | WS_CLIPCHILDREN);
  // The lookup keeps a second Attach from creating a second grip.
  if (grip && !GetDlgItem(dialog, kGripId)) {
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    CreateWindowExW(0, L"SCROLLBAR", nullptr,
                    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEBOX | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                    client.right - cx, client.bottom - cy, cx, cy, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGripId)), nullptr, nullptr);
  }
  auto add = [&](int id, unsigned anchors) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    RECT rect;
    GetWindowRect(control, &rect);
    // Child windows are positioned in the parent's client coordinates, so the screen rectangle is
    // converted as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    m_items.push_back(Placed{id, anchors, rect});
  };
  for (size_t i = 0; i < count; ++i) add(items[i].id, items[i].anchors);
  if (grip) add(kGripId, kMoveX | kMoveY);
}

void DialogLayout::OnSize(int width, int height) {
  if (!m_dialog || m_items.empty()) return;
  // If the client was 300 wide at Attach and is now 340, dx is 40: kMoveX shifts a control by 40,
  // and kSizeX moves just its right edge by 40.
  int dx = width - m_client.cx, dy = height - m_client.cy;
  // If no batch can be started, the controls are placed one at a time with SetWindowPos.
  HDWP defer = BeginDeferWindowPos(static_cast<int>(m_items.size()));
  for (const Placed& item : m_items) {
    HWND control = GetDlgItem(m_dialog, item.id);
    if (!control) continue;
    RECT r = item.rect;
    if (item.anchors & kMoveX) OffsetRect(&r, dx, 0);
    if (item.anchors & kMoveY) OffsetRect(&r, 0, dy);
    if (item.anchors & kSizeX) r.right += dx;
    if (item.anchors & kSizeY) r.bottom += dy;
    // Shrinking can carry the right or bottom edge past its opposite; the size then stops at zero.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (defer) {
      defer = DeferWindowPos(defer, control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    } else {
      SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    }
  }
  if (defer) EndDeferWindowPos(defer);
  InvalidateRect(m_dialog, nullptr, TRUE);
}

void DialogLayout::OnGetMinMaxInfo(MINMAXINFO* info) const {
  if (!info || !m_dialog) return;
  info->ptMinTrackSize.x = m_minimum.cx;
  info->ptMinTrackSize.y = m_minimum.cy;
}

}  // namespace winkit
