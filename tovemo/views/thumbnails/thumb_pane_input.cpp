// Keys, clicks, focus, context menus and the status texts of a thumbnail grid.
#include <windowsx.h>

#include <cwchar>
#include <vector>

#include "kelcore.h"
#include "kelhelpers/strings.h"
#include "skinpak/resource_ids.h"
#include "string_helpers.h"
#include "thumb_messages.h"
#include "thumb_view_pane_window.h"
#include "winkit/popup_menu.h"
#include "winkit/posted_records.h"

namespace tovemo {

// Translates keys into scrollbar codes and sends them to the grid itself, so the keyboard scrolls
// through the same handler as WM_VSCROLL. The selection is not touched.
LRESULT ThumbViewPaneWindow::OnKeyDown(UINT, WPARAM wParam, LPARAM, bool&) {
  int code = -1;
  switch (wParam) {
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_END: code = SB_BOTTOM; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_UP: code = SB_LINEUP; break;
    case VK_DOWN: code = SB_LINEDOWN; break;
    default: break;  // Left, Right and every other key: nothing
  }
  if (code >= 0) SendMessageW(m_hwnd, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
  return 0;
}

// Answers the item's index, or -1 for none. Cells are kept in content coordinates and are shifted
// up by the scroll position to compare with the client point: a cell top of 172 at scroll 100 is
// tested at 72. The image margin is part of the cell, so a click just beside the image still hits.
int ThumbViewPaneWindow::HitTest(POINT point) const {
  if (m_items.empty()) return -1;
  const RECT client = ClientRect();
  if (!PtInRect(&client, point)) return -1;
  for (size_t i = m_visible.m_first; i < m_visible.m_end && i < m_items.size(); ++i) {
    RECT cell = m_items[i]->m_cell;
    OffsetRect(&cell, 0, -m_scroll.Position());
    if (PtInRect(&cell, point)) return static_cast<int>(i);
  }
  return -1;
}

// An empty grid reports -1 whatever count the caller passes, which lets the container tell it from
// a grid with nothing selected.
void ThumbViewPaneWindow::SendSelectionChanged(LPARAM count) {
  HWND parent = GetParent(m_hwnd);
  if (!parent) return;
  SendMessageW(parent, WM_THUMBSELECTIONCHANGED, m_showsShared ? 1 : 0, m_items.empty() ? -1 : count);
}

void ThumbViewPaneWindow::SendStatusText() {
  HWND application = m_host.ApplicationWindow();
  if (application) winkit::SendPointer(application, WM_SETSTATUSTEXT, 0, m_statusText.c_str());
}

std::wstring ThumbViewPaneWindow::CountText(UINT id, long long count) const {
  const std::wstring format = winkit::LoadResourceString(id);
  // The 32 extra characters leave ample room for the digits and sign of an int.
  std::vector<wchar_t> text(format.size() + 32);
  // The resource texts take one int ("%d").
  int written = _snwprintf(text.data(), text.size() - 1, format.c_str(), static_cast<int>(count));
  if (written < 0) return format;
  // _snwprintf writes no terminator when the text exactly fills the limit.
  text[text.size() - 1] = 0;
  return text.data();
}

std::wstring ThumbViewPaneWindow::PictureCountText() const {
  // "%d pictures" would say "1 pictures".
  if (m_items.size() == 1) return winkit::LoadResourceString(IDS_THUMBS_STATUS_ONE);
  return CountText(IDS_THUMBS_STATUS_COUNT, static_cast<long long>(m_items.size()));
}

// Joins name, modification time, size in pixels and size in kb into one line. A name or time that
// cannot be read is left out, and the kb are rounded down, so 2047 bytes show as 1 kb.
std::wstring ThumbViewPaneWindow::PictureStatus(repos::IPicture* picture) const {
  std::wstring status;
  KEL::LocalString name;
  if (picture->GetName(name.Ptr()) >= 0) KelStringToCString(status, name.Get());
  int64 modified = 0;
  char time[81] = "";
  if (picture->GetFileModifiedTime(&modified) >= 0) {
    KEL_ExplodedTime exploded;
    KEL_ExplodeTime(modified, KEL_LocalTimeParameters, &exploded);
    KEL_FormatTime(time, 80, "%Y-%m-%d %H:%M:%S", &exploded);
  }
  uint32 width = 0, height = 0;
  int64 size = 0;
  picture->GetImageWidth(&width);
  picture->GetImageHeight(&height);
  picture->GetFileSize(&size);
  status += L"   ";
  // Widened through unsigned char so that a byte above 127 does not turn into a negative value.
  for (const char* c = time; *c; ++c) status += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  // The file size may pass 2 GB: printed as the 64-bit value it is.
  status += L" " + std::to_wstring(width) + L"x" + std::to_wstring(height) + L" " + std::to_wstring(size / 1024) + L" kb";
  return status;
}

LRESULT ThumbViewPaneWindow::OnLButtonDown(UINT, WPARAM wParam, LPARAM lParam, bool&) {
  const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // SetFocus runs OnSetFocus before it returns, and that sets and sends the status text too; the
  // press must therefore fill in its own text afterwards.
  if (GetFocus() != m_hwnd) SetFocus(m_hwnd);
  m_pressPoint = point;
  m_pressed = true;
  m_statusText = PictureCountText();
  const bool shift = (wParam & MK_SHIFT) != 0, control = (wParam & MK_CONTROL) != 0;
  const int hit = HitTest(point);
  if (hit >= 0) {
    const size_t index = static_cast<size_t>(hit);
    switch (m_selection.Press(index, shift, control)) {
      case ThumbSelection::PressChange::kAll:
        InvalidateRect(m_hwnd, nullptr, FALSE);
        break;
      case ThumbSelection::PressChange::kItemMarked:
        DrawItemNow(*m_items[index]);
        break;
      case ThumbSelection::PressChange::kItemUnmarked: {
        RECT image = ImageRectOnScreen(*m_items[index]);
        InflateRect(&image, 1, 1);
        InvalidateRect(m_hwnd, &image, FALSE);
        break;
      }
      case ThumbSelection::PressChange::kNone:
        break;
    }
    // The picture count chosen above stays as the text unless the anchor item is selected after
    // this press.
    if (m_selection.HasAnchor()) {
      const ThumbItem& anchor = *m_items[m_selection.Anchor()];
      if (anchor.m_selected && anchor.m_picture) m_statusText = PictureStatus(anchor.m_picture.Get());
    }
  } else {
    m_rubberBand = true;
    SetRectEmpty(&m_band);
    m_selection.PressOutside(shift || control);
    if (!shift && !control) InvalidateRect(m_hwnd, nullptr, FALSE);
    // Capture is taken at once for a band, so that moves outside the window still arrive. A press
    // on an item waits for StartDrag to take it, and a plain click never does.
    SetCapture(m_hwnd);
  }
  SendStatusText();
  return 0;
}

// The band or drop must finish before EndRelease, which ends the press in the selection and resets
// the press point.
LRESULT ThumbViewPaneWindow::OnLButtonUp(UINT, WPARAM, LPARAM lParam, bool&) {
  const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (m_rubberBand) {
    EndBand();
  } else if (m_selection.PressedOnItem() && m_dragging) {
    Drop(point);
  }
  EndRelease();
  return 0;
}

// The common end of every release.
void ThumbViewPaneWindow::EndRelease() {
  m_selection.Release();
  m_pressed = false;
  m_pressPoint = POINT{0, 0};
  const size_t selected = SelectedCount();
  // With none or one selected, the text set at the press is sent again.
  if (selected > 1) m_statusText = CountText(IDS_THUMBS_STATUS_SELECTED, static_cast<long long>(selected));
  SendStatusText();
  InvalidateRect(m_hwnd, nullptr, FALSE);
  SendSelectionChanged(static_cast<LPARAM>(selected));
}

LRESULT ThumbViewPaneWindow::OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, bool&) {
  const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const int hit = HitTest(point);
  if (hit < 0) return 0;
  m_selection.CancelPress();
  int64 id = m_items[hit]->PictureId();
  // The parent is the container and its parent the view frame, which gets the message. The id is a
  // local variable, so the pointer is good only while the message is being handled.
  winkit::SendPointer(GetParent(GetParent(m_hwnd)), WM_SHOWPICTURE, 0, &id);
  return 0;
}

LRESULT ThumbViewPaneWindow::OnRButtonDown(UINT, WPARAM, LPARAM lParam, bool&) {
  const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  SetFocus(m_hwnd);
  m_selection.RightPress(HitTest(point));
  InvalidateRect(m_hwnd, nullptr, FALSE);
  return 0;
}

LRESULT ThumbViewPaneWindow::OnContextMenu(UINT, WPARAM, LPARAM lParam, bool&) {
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // An lParam of -1 means the menu was asked for from the keyboard and carries no position, so it
  // opens near the grid's top left corner.
  if (lParam == -1) {
    point = POINT{5, 5};
    ClientToScreen(m_hwnd, &point);
  }
  winkit::UniqueMenu menu =
      winkit::LoadResourceMenu(SelectedCount() > 0 ? IDR_THUMBNAIL_MENU_SELECTION : IDR_THUMBNAIL_MENU);
  // The popup belongs to the loaded menu, which therefore has to stay alive until TrackPopup
  // returns.
  HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
  if (!popup) return 0;
  // The radio mark shows which of the two lists this grid displays.
  CheckMenuRadioItem(popup, ID_SHARE_SELECTED, ID_UNSHARE_SELECTED,
                     m_showsShared ? ID_SHARE_SELECTED : ID_UNSHARE_SELECTED, MF_BYCOMMAND);
  winkit::TrackPopup(popup, TPM_LEFTBUTTON, point, m_hwnd);
  return 0;
}

LRESULT ThumbViewPaneWindow::OnSetFocus(UINT, WPARAM wParam, LPARAM, bool&) {
  HWND previous = reinterpret_cast<HWND>(wParam);
  if (!m_activeLook) {
    // When the focus comes from some third window, the system sends the partner no WM_KILLFOCUS.
    // This grid posts one naming itself, so that the partner drops its active look and selection
    // and only one grid looks active.
    if (m_partner && previous != m_partner)
      PostMessageW(m_partner, WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hwnd), 0);
    m_activeLook = true;
    InvalidateRect(m_hwnd, nullptr, FALSE);
  }
  m_statusText = PictureCountText();
  SendStatusText();
  SendSelectionChanged(static_cast<LPARAM>(SelectedCount()));
  return 0;
}

LRESULT ThumbViewPaneWindow::OnKillFocus(UINT, WPARAM wParam, LPARAM, bool&) {
  HWND next = reinterpret_cast<HWND>(wParam);
  // The partner posts this when it takes the focus; by the time it arrives
  // this grid may have the focus back, and then keeps its look.
  if (GetFocus() == m_hwnd) return 0;
  // Only a move of the focus to the partner ends the active look and clears the selection. With
  // the focus elsewhere both stay, though the status text is emptied and a count of 0 is reported
  // in either case.
  if (next && next == m_partner) {
    m_activeLook = false;
    m_selection.Clear();
    InvalidateRect(m_hwnd, nullptr, FALSE);
  }
  m_statusText.clear();
  SendStatusText();
  SendSelectionChanged(0);
  return 0;
}

}  // namespace tovemo
