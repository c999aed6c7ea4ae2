/*
 * Draws an area off screen into a bitmap of its size, which Present copies to the target in one
 * blit.
 */
#include "winkit/gdi.h"

namespace winkit {

BackBuffer::BackBuffer(HDC target, const RECT& area) : m_target(target), m_area(area) {
  int width = area.right - area.left, height = area.bottom - area.top;
  // Without an area, a DC or a bitmap there is no buffer, and Present answers false.
  if (!target || width <= 0 || height <= 0) return;
  m_dc.Reset(CreateCompatibleDC(target));
  m_bitmap.Reset(CreateCompatibleBitmap(target, width, height));
  if (!m_dc || !m_bitmap) {
    m_dc.Reset();
    m_bitmap.Reset();
    return;
  }
  m_previous = SelectObject(m_dc.Get(), m_bitmap.Get());
  // The buffer draws in the target's coordinates.
  SetWindowOrgEx(m_dc.Get(), area.left, area.top, nullptr);
}

BackBuffer::~BackBuffer() {
  // A bitmap still selected into a DC cannot be deleted, so the previous one goes back first.
  if (m_dc && m_previous) SelectObject(m_dc.Get(), m_previous);
}

bool BackBuffer::Present() {
  if (!m_dc) return false;
  return BitBlt(m_target, m_area.left, m_area.top, m_area.right - m_area.left, m_area.bottom - m_area.top,
                m_dc.Get(), m_area.left, m_area.top, SRCCOPY) != FALSE;
}

}  // namespace winkit
