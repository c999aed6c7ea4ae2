/*
 * Shows a bitmap in a layered popup that follows the cursor. The bitmap stays selected into a
 * memory device context until Close, and the object it replaced is kept to be put back. Each move
 * also tests the window under the cursor, and the target is told only when the answer changes.
 */
#include "drag_window.h"

#include "thumb_messages.h"

namespace tovemo {

DragWindow::DragWindow() { m_memoryDc = CreateCompatibleDC(nullptr); }

DragWindow::~DragWindow() {
  if (m_memoryDc) {
    if (m_original) SelectObject(m_memoryDc, m_original);
    DeleteDC(m_memoryDc);
  }
  if (m_image) DeleteObject(m_image);
}

bool DragWindow::Create(const RECT& screen, HWND target, HBITMAP image) {
  m_target = target;
  m_overTarget = false;
  const DWORD style = WS_POPUP | WS_DISABLED | WS_BORDER;
  const DWORD exStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;
  if (!WindowImpl<DragWindow>::Create(nullptr, &screen, L"", style, exStyle)) return false;
  // Taken over only now that the window exists; after a failure above, the image is still the
  // caller's.
  m_image = image;
  if (m_memoryDc) {
    HGDIOBJ previous = SelectObject(m_memoryDc, image);
    if (!m_original) m_original = previous;
  }
  const SIZE size = {screen.right - screen.left, screen.bottom - screen.top};
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hwnd, &paint);
  POINT origin = {0, 0};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(m_hwnd, dc, &origin, const_cast<SIZE*>(&size), m_memoryDc, &origin, 0, &blend, ULW_ALPHA);
  EndPaint(m_hwnd, &paint);
  SetWindowPos(m_hwnd, nullptr, screen.left, screen.top, size.cx, size.cy,
               SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_DEFERERASE);
  return true;
}

void DragWindow::MoveTo(POINT offset, POINT cursor) {
  if (!m_hwnd) return;
  SetWindowPos(m_hwnd, nullptr, cursor.x - offset.x, cursor.y - offset.y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_DEFERERASE);
  const bool over = m_target && WindowFromPoint(cursor) == m_target;
  if (over && !m_overTarget) {
    m_overTarget = true;
    PostMessageW(m_target, WM_DRAGOVERTARGET, 1, 0);
  } else if (!over && m_overTarget) {
    m_overTarget = false;
    PostMessageW(m_target, WM_DRAGOVERTARGET, 0, 0);
  }
}

void DragWindow::Close() {
  // GDI does not delete a bitmap that is still selected into a device context, so the original
  // object goes back first.
  if (m_memoryDc && m_original) {
    SelectObject(m_memoryDc, m_original);
    m_original = nullptr;
  }
  if (m_image) {
    DeleteObject(m_image);
    m_image = nullptr;
  }
  // Has to stay last: the object is deleted with its window, so no member may be touched
  // afterwards.
  if (m_hwnd) DestroyWindow(m_hwnd);
}

}  // namespace tovemo
