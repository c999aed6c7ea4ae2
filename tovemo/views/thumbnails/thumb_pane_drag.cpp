// Drag and drop between the two grids, and the rubber band with its autoscroll.
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "drag_image.h"
#include "drag_window.h"
#include "thumb_messages.h"
#include "thumb_view_pane_window.h"
#include "winkit/gdi.h"

namespace tovemo {

// What the press hit decides the gesture: a press on an item leads to a drag, a press outside to
// the rubber band. The first real move starts the drag, later ones only move its window.
LRESULT ThumbViewPaneWindow::OnMouseMove(UINT, WPARAM wParam, LPARAM lParam, bool&) {
  if (!(wParam & MK_LBUTTON)) return 0;
  const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (m_selection.PressedOnItem()) {
    if (m_dragging) {
      if (m_dragWindow) {
        POINT screen = point;
        ClientToScreen(m_hwnd, &screen);
        m_dragWindow->MoveTo(m_pressPoint, screen);
      }
    } else if (m_pressed && (point.x != m_pressPoint.x || point.y != m_pressPoint.y)) {
      // A move at the press point itself (sent after capture changes) is no drag.
      StartDrag(point);
    }
    return 0;
  }
  if (m_rubberBand) MoveBand(point);
  return 0;
}

// Builds the drag image from the selected, visible items at most one row and one column from the
// pressed one, so a large selection still gives a small picture. Without an image or a window the
// drag goes on all the same, as m_dragging is already set and the other methods check m_dragWindow
// for null.
void ThumbViewPaneWindow::StartDrag(POINT point) {
  SetCapture(m_hwnd);
  m_dragging = true;
  m_selection.StartDrag();
  // Both divisions below need a column count of at least 1.
  const int columns = std::max(m_columns, 1);
  const int pressed = static_cast<int>(m_selection.PressedItem());
  const int r0 = pressed / columns, c0 = pressed % columns;
  RECT united = {};
  std::vector<size_t> shown;
  for (size_t i = m_visible.m_first; i < m_visible.m_end && i < m_items.size(); ++i) {
    const int r = static_cast<int>(i) / columns, c = static_cast<int>(i) % columns;
    if (!m_items[i]->m_selected || std::abs(r - r0) > 1 || std::abs(c - c0) > 1) continue;
    const RECT image = ImageRectOnScreen(*m_items[i]);
    UnionRect(&united, &united, &image);
    shown.push_back(i);
  }
  const int width = united.right - united.left, height = united.bottom - united.top;
  uint32_t* bits = nullptr;
  HBITMAP image = CreateDragSection(width, height, &bits);
  if (image) {
    winkit::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    winkit::UniqueMemoryDc source(CreateCompatibleDC(nullptr));
    if (dc && source) {
      winkit::SelectScope select(dc.Get(), image);
      SetStretchBltMode(dc.Get(), COLORONCOLOR);
      for (size_t i : shown) {
        const ThumbItem& item = *m_items[i];
        BITMAP info = {};
        // An item without a thumbnail is not drawn, though its rectangle still counts in the
        // united area.
        if (!item.m_bitmap || !GetObjectW(item.m_bitmap, sizeof info, &info)) continue;
        RECT target = ImageRectOnScreen(item);
        OffsetRect(&target, -united.left, -united.top);
        winkit::SelectScope selectSource(source.Get(), item.m_bitmap);
        StretchBlt(dc.Get(), target.left, target.top, target.right - target.left, target.bottom - target.top,
                   source.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
      }
    }
    // GDI may batch drawing calls; they must be finished before the pixels are touched directly
    // through bits.
    GdiFlush();
    FadeDragImage(bits, width, height, POINT{point.x - united.left, point.y - united.top});
  }
  // The press point becomes the grab offset inside the image.
  m_pressPoint.x -= united.left;
  m_pressPoint.y -= united.top;
  // Converted to screen coordinates only now: the blits, the fade centre and the grab offset above
  // all need the rectangle in client coordinates. A press at (200, 100) with a united corner at
  // (140, 60) gives the offset (60, 40).
  MapWindowPoints(m_hwnd, nullptr, reinterpret_cast<POINT*>(&united), 2);
  if (image) {
    DragWindow* window = new DragWindow;
    if (window->Create(united, m_partner, image)) {
      m_dragWindow = window;
    } else {
      // When Create fails, both the window object and the bitmap are still this method's to
      // delete.
      delete window;
      DeleteObject(image);
    }
  }
  SetCursor(LoadCursorW(nullptr, IDC_NO));
  if (m_dragWindow) {
    POINT cursor = point;
    ClientToScreen(m_hwnd, &cursor);
    m_dragWindow->MoveTo(m_pressPoint, cursor);
  }
}

// The member is cleared before Close runs, so a nested call made during Close returns at once.
void ThumbViewPaneWindow::CloseDragWindow() {
  if (!m_dragWindow) return;
  DragWindow* window = m_dragWindow;
  m_dragWindow = nullptr;
  window->Close();
}

// ReleaseCapture sends WM_CAPTURECHANGED before it returns. The flag makes OnCaptureChanged ignore
// that message; otherwise it would empty m_band while EndBand still needs it.
void ThumbViewPaneWindow::ReleaseOwnCapture() {
  m_releasingCapture = true;
  if (GetCapture() == m_hwnd) ReleaseCapture();
  m_releasingCapture = false;
}

// The drag window is closed before WindowFromPoint looks for the target, so that the lookup is
// about the windows beneath it. The selection moves only when the partner grid itself is under the
// cursor.
void ThumbViewPaneWindow::Drop(POINT point) {
  m_dragging = false;
  ReleaseOwnCapture();
  CloseDragWindow();
  POINT screen = point;
  ClientToScreen(m_hwnd, &screen);
  HWND under = WindowFromPoint(screen);
  if (!under || under != m_partner) return;  // anywhere else only ends the drag
  PostMessageW(m_partner, WM_DRAGOVERTARGET, 0, 0);
  MoveSelectionToOtherList();
  SetFocus(m_partner);
}

LRESULT ThumbViewPaneWindow::OnDragOverTarget(UINT, WPARAM wParam, LPARAM, bool&) {
  SetCursor(LoadCursorW(nullptr, wParam ? IDC_ARROW : IDC_NO));
  return 0;
}

// A zero m_autoscrollTimer means that no timer runs, so repeated calls do no harm.
void ThumbViewPaneWindow::StopAutoscroll() {
  if (!m_autoscrollTimer) return;
  if (m_hwnd) KillTimer(m_hwnd, kAutoscrollTimer);
  m_autoscrollTimer = 0;
}

namespace {

// The overshoot is signed, negative above the client area and positive below it, and serves
// directly as the number of pixels to scroll.
struct BandStep {
  POINT point;
  int overshoot;
  RECT band;
};

// Clamps the cursor into the client area and tells how far it went past
// the top or bottom edge.
BandStep BandFor(POINT point, POINT press, const RECT& client) {
  // With a client from 0 to 400, a cursor at y 430 gives overshoot 32 and is clamped to 398; at y
  // -10 it gives -12 and is clamped to 2. Going past the left or right edge clamps only, as
  // scrolling is vertical.
  BandStep step = {point, 0, {}};
  if (step.point.x < client.left)
    step.point.x = client.left + 2;
  else if (step.point.x > client.right)
    step.point.x = client.right - 2;
  if (step.point.y > client.bottom) {
    step.overshoot = step.point.y - client.bottom + 2;
    step.point.y = client.bottom - 2;
  } else if (step.point.y < client.top) {
    step.overshoot = step.point.y - client.top - 2;
    step.point.y = client.top + 2;
  }
  // The cursor may be on either side of the press point, so the corners are sorted to keep the
  // rectangle valid for the intersections.
  step.band = RECT{std::min(press.x, step.point.x), std::min(press.y, step.point.y), std::max(press.x, step.point.x),
                   std::max(press.y, step.point.y)};
  return step;
}

}  // namespace

// Starts the autoscroll timer once when the cursor leaves at the top or bottom and the content can
// still scroll that way. From then on OnTimer extends the band even if the mouse stays still.
// m_band is updated last because RedrawBand needs the old one.
void ThumbViewPaneWindow::MoveBand(POINT point) {
  const BandStep step = BandFor(point, m_pressPoint, ClientRect());
  if (step.overshoot != 0 && m_scroll.CanScroll(step.overshoot)) {
    if (!m_autoscrollTimer) m_autoscrollTimer = SetTimer(m_hwnd, kAutoscrollTimer, kAutoscrollMs, nullptr);
  } else {
    StopAutoscroll();
  }
  ApplyBand(step.band);
  RedrawBand(m_band, step.band);
  m_band = step.band;
}

// Tests visible items only, on every move; EndBand settles the whole list. A newly marked item
// gets its frame drawn at once, while an unmarked one is invalidated so that painting removes the
// frame.
void ThumbViewPaneWindow::ApplyBand(const RECT& band) {
  for (size_t i = m_visible.m_first; i < m_visible.m_end && i < m_items.size(); ++i) {
    const RECT image = ImageRectOnScreen(*m_items[i]);
    RECT common;
    const ThumbSelection::BandChange change = m_selection.Band(i, IntersectRect(&common, &image, &band) != FALSE);
    if (change == ThumbSelection::BandChange::kUnmarked) {
      RECT area = image;
      InflateRect(&area, 1, 1);
      InvalidateRect(m_hwnd, &area, FALSE);
    } else if (change == ThumbSelection::BandChange::kMarked) {
      winkit::WindowDc dc(m_hwnd);
      if (dc.Get() && Palette()) DrawSelectionFrame(dc.Get(), image);
    }
  }
}

// Repaints what the band left and tints what it gained. The overlap is left alone, so it is
// neither repainted nor tinted a second time.
void ThumbViewPaneWindow::RedrawBand(const RECT& oldBand, const RECT& newBand) {
  winkit::UniqueRegion oldRegion(CreateRectRgnIndirect(&oldBand));
  winkit::UniqueRegion newRegion(CreateRectRgnIndirect(&newBand));
  winkit::UniqueRegion uncovered(CreateRectRgn(0, 0, 0, 0));
  if (!oldRegion || !newRegion || !uncovered) return;
  // CombineRgn returns ERROR or NULLREGION, both not above NULLREGION, when there is nothing to
  // use.
  if (CombineRgn(uncovered.Get(), oldRegion.Get(), newRegion.Get(), RGN_DIFF) > NULLREGION)
    InvalidateRgn(m_hwnd, uncovered.Get(), FALSE);
  winkit::UniqueRegion added(CreateRectRgn(0, 0, 0, 0));
  if (!added || CombineRgn(added.Get(), newRegion.Get(), oldRegion.Get(), RGN_DIFF) <= NULLREGION) return;
  // The first call, without a buffer, only asks for the size needed.
  const DWORD size = GetRegionData(added.Get(), 0, nullptr);
  if (!size) return;
  std::vector<unsigned char> data(size);
  RGNDATA* region = reinterpret_cast<RGNDATA*>(data.data());
  if (!GetRegionData(added.Get(), size, region)) return;
  winkit::WindowDc dc(m_hwnd);
  if (!dc.Get() || !Palette()) return;
  const RECT* rects = reinterpret_cast<const RECT*>(region->Buffer);
  for (DWORD i = 0; i < region->rdh.nCount; ++i) TintBand(dc.Get(), rects[i]);
}

LRESULT ThumbViewPaneWindow::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam != kAutoscrollTimer) {
    handled = false;
    return 0;
  }
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(m_hwnd, &cursor);
  const RECT client = ClientRect();
  if (PtInRect(&client, cursor) || !m_rubberBand) {
    StopAutoscroll();
    return 0;
  }
  // A timer message already queued can still arrive after KillTimer.
  if (!m_autoscrollTimer) return 0;
  BandStep step = BandFor(cursor, m_pressPoint, client);
  if (step.overshoot == 0 || !m_scroll.CanScroll(step.overshoot)) {
    StopAutoscroll();
    return 0;
  }
  // Scroll may move less than asked near the end of the content. If 10 of 32 pixels are left, the
  // press point moves up by 10, so the band stays anchored to the same picture.
  const int before = m_scroll.Position();
  Scroll(kScrollByPixels, step.overshoot);
  // The band's start follows the content by what was really scrolled.
  m_pressPoint.y -= m_scroll.Position() - before;
  {
    // RedrawBand tints only what the new band adds to m_band, so m_band itself is tinted in full
    // after the scroll.
    winkit::WindowDc dc(m_hwnd);
    if (dc.Get() && Palette()) TintBand(dc.Get(), m_band);
  }
  // Computed again because the press point has just moved.
  step = BandFor(cursor, m_pressPoint, client);
  ApplyBand(step.band);
  RedrawBand(m_band, step.band);
  m_band = step.band;
  return 0;
}

// Goes through all items, not just the visible ones, because an autoscrolled band can reach over
// rows that are now out of view. The band is emptied only after the last item has been tested
// against it.
void ThumbViewPaneWindow::EndBand() {
  StopAutoscroll();
  ReleaseOwnCapture();
  for (size_t i = 0; i < m_items.size(); ++i) {
    const RECT image = ImageRectOnScreen(*m_items[i]);
    RECT common;
    m_selection.EndBand(i, IntersectRect(&common, &image, &m_band) != FALSE);
  }
  m_rubberBand = false;
  SetRectEmpty(&m_band);
}

LRESULT ThumbViewPaneWindow::OnCancelMode(UINT, WPARAM, LPARAM, bool& handled) {
  CloseDragWindow();
  m_dragging = false;
  m_rubberBand = false;
  SetRectEmpty(&m_band);
  StopAutoscroll();
  ReleaseOwnCapture();
  InvalidateRect(m_hwnd, nullptr, FALSE);
  handled = false;  // default processing follows
  return 0;
}

// Losing the capture to another window ends a drag or a band like WM_CANCELMODE.
LRESULT ThumbViewPaneWindow::OnCaptureChanged(UINT, WPARAM, LPARAM lParam, bool&) {
  // lParam names the window that gains the capture; releases made by ReleaseOwnCapture and a
  // capture passing to this same window end nothing.
  if (m_releasingCapture || reinterpret_cast<HWND>(lParam) == m_hwnd) return 0;
  if (!m_dragging && !m_rubberBand) return 0;
  CloseDragWindow();
  m_dragging = false;
  m_rubberBand = false;
  SetRectEmpty(&m_band);
  StopAutoscroll();
  InvalidateRect(m_hwnd, nullptr, FALSE);
  return 0;
}

}  // namespace tovemo
