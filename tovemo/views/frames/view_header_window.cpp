/*
 * Shows an icon, a caption, toolbars and tabs in one strip and turns clicks and arrow keys into
 * tab changes reported to the parent. LayOut measures texts and toolbars, lets LayOutViewHeader
 * compute the places and stores them; HitTest and OnPaint work from these stored rectangles, so a
 * change has to be laid out before it is painted. SelectTab asks the parent, swaps the view's
 * toolbar through m_frame and then announces the change. The toolbars are children of the header,
 * so their commands and notifications arrive here and are passed on.
 */
#include "view_header_window.h"

#include <windowsx.h>

#include <algorithm>

#include "palette_drawing.h"
#include "toolbar_helpers.h"
#include "ui_palette.h"
#include "view_frame_window.h"
#include "view_messages.h"
#include "winkit/gdi.h"
#include "winkit/message_map.h"

namespace tovemo {
namespace {

constexpr POINT kNoPoint = {-1, -1};
// The caption keeps about this many characters of its font before the
// toolbars give way (so the share grows with the font and the DPI).
constexpr int kCaptionMinimumChars = 12;

int FontHeight(UiPalette& palette, int index) {
  return palette.Metrics(index).tmHeight;
}

int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  // Zero is also the layout's sign for an empty tab, which then gets emptyTabWidth.
  if (text.empty()) return 0;
  winkit::SelectScope select(dc, font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

}  // namespace

HWND ViewHeaderWindow::CreateHeader(HWND parent, DWORD styleWord, UINT id) {
  m_styleWord = styleWord;
  // The low word becomes window style bits; the whole word stays in m_styleWord, where the
  // hot-tracking and bold-tab options are tested.
  DWORD style = (styleWord & 0xFFFF) | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return Create(parent, nullptr, nullptr, style, 0, id);
}

int ViewHeaderWindow::AddTab(HWND view, const std::wstring& text) {
  if (!view || !IsWindow()) return -1;
  std::unique_ptr<ViewHeaderTab> tab(new ViewHeaderTab);
  tab->text = text;
  tab->view = view;
  m_tabs.push_back(std::move(tab));
  int index = TabCount() - 1;
  // Sent before any selection, so the parent hears of the tab before it can receive TCN_SELCHANGE
  // for it.
  Notify(kHeaderTabInserted, index, -1, kNoPoint);
  // The first tab becomes current at once, and SelectTab does the layout and repaint for it. Later
  // tabs leave the selection alone.
  if (m_current < 0) {
    SelectTab(index);
  } else {
    LayOut();
    InvalidateRect(m_hwnd, nullptr, FALSE);
  }
  return index;
}

bool ViewHeaderWindow::SelectTab(int index) {
  if (index < 0 || index >= TabCount() || index == m_current) return false;
  int previous = m_current;
  // An answer of 1 from the parent vetoes the change. Nothing has been altered yet, so there is
  // nothing to undo.
  if (Notify(TCN_SELCHANGING, index, previous, kNoPoint) == 1) return false;
  m_current = index;
  // Needs the new m_current, since the frame asks CurrentView for the view whose toolbar to show.
  // It must also precede LayOut, which measures that toolbar.
  m_frame.UpdateViewToolbar(false);
  LayOut();
  InvalidateRect(m_hwnd, nullptr, FALSE);
  // Sent last, so that the parent finds the header finished. Going from tab 0 to tab 2 reports
  // index 2 and previous 0.
  Notify(TCN_SELCHANGE, index, previous, kNoPoint);
  return true;
}

int ViewHeaderWindow::FindTab(HWND view) const {
  for (int i = 0; i < TabCount(); ++i) {
    if (m_tabs[i]->view == view) return i;
  }
  return -1;
}

HWND ViewHeaderWindow::CurrentView() const {
  // Null while no tab is selected, which the frame takes as having no view.
  return m_current >= 0 && m_current < TabCount() ? m_tabs[m_current]->view : nullptr;
}

void ViewHeaderWindow::SetCaption(const std::wstring& caption) {
  m_caption = caption;
  if (!IsWindow()) return;
  LayOut();  // the caption's length decides whether the toolbars give way
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

void ViewHeaderWindow::SetImageList(HIMAGELIST images, int icon) {
  m_images = images;
  m_icon = icon;
  // The caption starts beside the icon as the list draws it (scaled above 96 DPI).
  int width = 0, height = 0;
  // If the list gives no size, the icon size already in the metrics stays in use.
  if (images && ImageList_GetIconSize(images, &width, &height)) m_metrics.iconSize = width;
  if (IsWindow()) {
    LayOut();
    InvalidateRect(m_hwnd, nullptr, FALSE);
  }
}

SIZE ViewHeaderWindow::ToolbarSize(HWND toolbar, std::vector<int>* ends) const {
  SIZE size = {0, 0};
  if (!toolbar || !::IsWindow(toolbar)) return size;
  RECT rect = {};
  GetWindowRect(toolbar, &rect);
  size.cy = rect.bottom - rect.top;
  // The width of all its buttons: the window may be narrower while it is cut.
  SIZE buttons = {0, 0};
  if (SendMessageW(toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&buttons)) && buttons.cx > 0) {
    size.cx = buttons.cx;
  } else {
    size.cx = rect.right - rect.left;
  }
  if (ends) {
    int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      RECT item = {};
      // The message fails for a hidden button, which then adds no edge, so a toolbar is cut only
      // at buttons that take up room.
      if (SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) {
        ends->push_back(item.right);
      }
    }
  }
  return size;
}

// Affects drawing alone: LayOut measures the tab texts in font 0, so tab widths do not depend on
// which tab is current.
int ViewHeaderWindow::TabFontIndex(int index) const {
  return index == m_current && (m_styleWord & kHeaderBoldCurrentTab) ? 1 : 0;
}

void ViewHeaderWindow::LayOut() {
  if (!IsWindow()) return;
  UiPalette& palette = m_frame.Host().Palette();
  ViewHeaderLayoutInput input;
  // Toolbars are measured afresh on each call, so a changed button set is picked up by the next
  // layout.
  GetClientRect(m_hwnd, &input.client);
  input.tabFontHeight = FontHeight(palette, 0);
  input.scrollBarWidth = GetSystemMetrics(SM_CXVSCROLL);
  input.current = m_current;
  input.frameToolbar = ToolbarSize(m_frameToolbar, &input.frameToolbarEnds);
  input.viewToolbar = ToolbarSize(m_viewToolbar, &input.viewToolbarEnds);
  input.icon = m_images && m_icon >= 0;
  {
    // The block releases the window's DC before the toolbars are moved.
    winkit::WindowDc dc(m_hwnd);
    for (int i = 0; i < TabCount(); ++i) {
      input.textWidths.push_back(TextWidth(dc.Get(), palette.Font(0), m_tabs[i]->text));
    }
    input.captionWidth = TextWidth(dc.Get(), palette.Font(9), m_caption);
  }
  // An average character width of 7 gives a minimum of 84 pixels.
  input.captionMinimum = kCaptionMinimumChars * palette.Metrics(9).tmAveCharWidth;
  ViewHeaderLayoutResult layout = LayOutViewHeader(input, m_metrics);
  // The layout returns one rectangle for each text width passed in, so the indices match the tabs.
  for (int i = 0; i < TabCount(); ++i) m_tabs[i]->rect = layout.tabs[i];
  m_captionRect = layout.caption;
  m_iconPosition = layout.icon;
  PlaceToolbar(m_frameToolbar, layout.frameToolbar);
  PlaceToolbar(m_viewToolbar, layout.viewToolbar);
}

void ViewHeaderWindow::PlaceToolbar(HWND toolbar, const RECT& shown) {
  if (!toolbar) return;
  const int width = shown.right - shown.left;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (width > 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  // A toolbar without room is hidden but keeps a width of 1. It can come back when the header
  // grows, because ToolbarSize asks for the width of its buttons and not of its window.
  SetWindowPos(toolbar, nullptr, shown.left, shown.top, std::max(width, 1), shown.bottom - shown.top, flags);
}

int ViewHeaderWindow::HitTest(POINT point) const {
  // The current tab is drawn on top, so it wins where it overlaps a neighbour.
  if (m_current >= 0 && m_current < TabCount() && PtInRect(&m_tabs[m_current]->rect, point)) return m_current;
  // The gap between two tabs belongs to neither, and PtInRect leaves out the right and bottom
  // edges; such points give -1.
  for (int i = 0; i < TabCount(); ++i) {
    if (PtInRect(&m_tabs[i]->rect, point)) return i;
  }
  return -1;
}

LRESULT ViewHeaderWindow::Notify(UINT code, int index, int previous, POINT point) {
  HWND parent = GetParent(m_hwnd);
  if (!parent) return 0;
  // Lives on the stack during the synchronous send, so a receiver must copy what it wants to keep.
  // Receivers cast the NMHDR pointer back to the whole record, which requires the header to be its
  // first member.
  ViewHeaderNotify record = {};
  record.header.hwndFrom = m_hwnd;
  record.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd));
  record.header.code = code;
  record.index = index;
  record.previous = previous;
  record.point = point;
  return SendMessageW(parent, WM_NOTIFY, record.header.idFrom, reinterpret_cast<LPARAM>(&record));
}

void ViewHeaderWindow::InvalidateTab(int index) {
  // Accepts -1, so the hover code can pass m_hot without checking whether a tab is hot.
  if (index < 0 || index >= TabCount()) return;
  RECT rect = m_tabs[index]->rect;
  InflateRect(&rect, 2, 2);
  InvalidateRect(m_hwnd, &rect, FALSE);
}

void ViewHeaderWindow::DrawTab(HDC dc, int index) {
  UiPalette& palette = m_frame.Host().Palette();
  const ViewHeaderTab& tab = *m_tabs[index];
  // Being current wins over being hot. The palette entries go in threes around k: 39 draws the
  // frame with 38 and its text with 40, and likewise for 42 and 45.
  int k = index == m_current ? 39 : index == m_hot ? 45 : 42;
  int textColour = index == m_current ? 40 : index == m_hot ? 46 : 43;
  DrawPaletteFrame(k, palette, dc, tab.rect, 1, k - 1);
  RECT text = tab.rect;
  text.top += m_metrics.tabTextInset;
  text.bottom -= m_metrics.tabTextInset;
  winkit::SelectScope font(dc, palette.Font(TabFontIndex(index)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, palette.Colour(textColour));
  DrawTextW(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &text,
            DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

LRESULT ViewHeaderWindow::OnPaint(UINT, WPARAM, LPARAM, bool&) {
  winkit::PaintScope paint(m_hwnd);
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  winkit::BackBuffer buffer(paint.Get(), client);
  // If no back buffer could be made, the drawing goes straight to the window.
  HDC dc = buffer.Get() ? buffer.Get() : paint.Get();

  NMCUSTOMDRAW draw = {};
  draw.hdr.hwndFrom = m_hwnd;
  draw.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd));
  draw.hdr.code = NM_CUSTOMDRAW;
  draw.dwDrawStage = CDDS_PREPAINT;
  draw.hdc = dc;
  draw.rc = client;
  HWND parent = GetParent(m_hwnd);
  // The parent may draw in the same DC before the header does, and its answer decides whether the
  // default drawing runs and whether it is called again afterwards.
  LRESULT answer = parent ? SendMessageW(parent, WM_NOTIFY, draw.hdr.idFrom, reinterpret_cast<LPARAM>(&draw)) : 0;

  if (!(answer & CDRF_SKIPDEFAULT)) {
    UiPalette& palette = m_frame.Host().Palette();
    DrawGradientRect(palette.Colour(34), palette.Colour(35), client, dc);
    if (m_images && m_icon >= 0) {
      ImageList_Draw(m_images, m_icon, dc, m_iconPosition.x, m_iconPosition.y, ILD_TRANSPARENT);
    }
    {
      RECT caption = m_captionRect;
      winkit::SelectScope font(dc, palette.Font(9));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, palette.Colour(24));
      DrawTextW(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &caption,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    for (int i = 0; i < TabCount(); ++i) {
      // The current tab overlaps its neighbours, so it is drawn after them.
      if (i != m_current) DrawTab(dc, i);
    }
    if (m_current >= 0 && m_current < TabCount()) DrawTab(dc, m_current);
  }
  if (parent && (answer & CDRF_NOTIFYPOSTPAINT)) {
    draw.dwDrawStage = CDDS_POSTPAINT;
    SendMessageW(parent, WM_NOTIFY, draw.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
  }
  // Copied to the window after the post-paint call, so that what the parent adds there is
  // included.
  if (buffer.Get()) buffer.Present();
  return 0;
}

LRESULT ViewHeaderWindow::OnEraseBackground(UINT, WPARAM wParam, LPARAM, bool&) {
  // The header's own paint covers its client area. The transparent toolbars
  // on it ask for their background here with their own DC, its origin moved
  // to the header's: they paint only their images over it.
  HDC dc = reinterpret_cast<HDC>(wParam);
  if (dc && WindowFromDC(dc) != m_hwnd) {
    RECT client = {};
    GetClientRect(m_hwnd, &client);
    UiPalette& palette = m_frame.Host().Palette();
    // Uses the header's whole client rectangle, not the toolbar's part, so the gradient lines up
    // with the one from OnPaint.
    DrawGradientRect(palette.Colour(34), palette.Colour(35), client, dc);
  }
  return 1;
}

LRESULT ViewHeaderWindow::OnSize(UINT, WPARAM, LPARAM, bool&) {
  LayOut();
  InvalidateRect(m_hwnd, nullptr, FALSE);
  return 0;
}

LRESULT ViewHeaderWindow::OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
  // The one-pixel border at the bottom.
  LRESULT result = DefWindowProcW(m_hwnd, WM_NCCALCSIZE, wParam, lParam);
  RECT* rect = reinterpret_cast<RECT*>(lParam);
  // Both forms of this message begin with the window's rectangle at lParam, so one cast serves for
  // either wParam. The test keeps an empty rectangle from turning inside out.
  if (rect && rect->bottom > rect->top) rect->bottom -= 1;
  return result;
}

LRESULT ViewHeaderWindow::OnNcPaint(UINT, WPARAM wParam, LPARAM lParam, bool&) {
  DefWindowProcW(m_hwnd, WM_NCPAINT, wParam, lParam);
  HDC dc = GetWindowDC(m_hwnd);
  if (!dc) return 0;
  RECT window = {};
  GetWindowRect(m_hwnd, &window);
  // A window DC starts at the window's corner, not the screen's: in a window 36 high the line
  // covers row 35, the one OnNcCalcSize set aside.
  RECT line = {0, window.bottom - window.top - 1, window.right - window.left, window.bottom - window.top};
  FillRect(dc, &line, m_frame.Host().Palette().Brush(1));
  ReleaseDC(m_hwnd, dc);
  return 0;
}

LRESULT ViewHeaderWindow::OnMouseMove(UINT, WPARAM, LPARAM lParam, bool&) {
  // A leave request is used up by one WM_MOUSELEAVE; OnMouseLeave clears the flag so that the next
  // move asks again.
  if (!m_tracking) {
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hwnd, 0};
    m_tracking = TrackMouseEvent(&track) != FALSE;
  }
  if (m_styleWord & kHeaderHotTracking) {
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    int hot = HitTest(point);
    // Repaints the two tabs involved, and only when the hot tab changes; moving within one tab
    // costs nothing.
    if (hot != m_hot) {
      InvalidateTab(m_hot);
      m_hot = hot;
      InvalidateTab(m_hot);
    }
  }
  return 0;
}

LRESULT ViewHeaderWindow::OnMouseLeave(UINT, WPARAM, LPARAM, bool&) {
  m_tracking = false;
  if (m_hot >= 0) {
    InvalidateTab(m_hot);
    m_hot = -1;
  }
  return 0;
}

LRESULT ViewHeaderWindow::OnButtonDown(UINT message, WPARAM, LPARAM lParam, bool&) {
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  int hit = HitTest(point);
  bool left = message == WM_LBUTTONDOWN;
  // Sent before the selection changes, with a hit of -1 beside the tabs. A non-zero answer means
  // the parent dealt with the click: no selection and no capture follow.
  if (Notify(left ? NM_CLICK : NM_RCLICK, hit, m_current, point) != 0) return 0;
  if (hit >= 0) SelectTab(hit);
  // The selection runs the parent's handlers, which could have destroyed this window. The capture
  // is taken after it, so the frame can move the focus to the new view first.
  if (left && IsWindow()) {
    SetCapture(m_hwnd);
    m_pressed = GetCapture() == m_hwnd;
  }
  return 0;
}

LRESULT ViewHeaderWindow::OnLeftButtonUp(UINT, WPARAM, LPARAM, bool&) {
  if (m_pressed) {
    m_pressed = false;
    // Another window may have taken the capture meanwhile, and this must not release it from
    // there.
    if (GetCapture() == m_hwnd) ReleaseCapture();
  }
  return 0;
}

LRESULT ViewHeaderWindow::OnCaptureChanged(UINT, WPARAM, LPARAM, bool&) {
  m_pressed = false;  // the press ended elsewhere
  return 0;
}

LRESULT ViewHeaderWindow::OnOtherClick(UINT message, WPARAM, LPARAM lParam, bool&) {
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // The last case is WM_MBUTTONDBLCLK, the one message left in the map for this handler. These
  // clicks are reported but change no selection here.
  UINT code = message == WM_LBUTTONDBLCLK ? NM_DBLCLK
            : message == WM_RBUTTONDBLCLK ? NM_RDBLCLK
            : message == WM_MBUTTONDOWN   ? kHeaderMiddleClick
                                          : kHeaderMiddleDoubleClick;
  Notify(code, HitTest(point), m_current, point);
  return 0;
}

LRESULT ViewHeaderWindow::OnKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam == VK_LEFT) {
    // The keys stop at the first and last tab without wrapping, and still count as handled there.
    if (m_current > 0) SelectTab(m_current - 1);
  } else if (wParam == VK_RIGHT) {
    if (m_current >= 0 && m_current + 1 < TabCount()) SelectTab(m_current + 1);
  } else {
    handled = false;
  }
  return 0;
}

LRESULT ViewHeaderWindow::OnCommand(UINT, WPARAM wParam, LPARAM lParam, bool&) {
  HWND parent = GetParent(m_hwnd);
  // Passed on with both parameters unchanged, because the frame compares them to recognise its own
  // sends.
  return parent ? SendMessageW(parent, WM_COMMAND, wParam, lParam) : 0;
}

LRESULT ViewHeaderWindow::OnNotify(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
  NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return 0;
  // Tooltip texts are answered here; the parent does not see the request.
  if (header->code == TTN_GETDISPINFOW) {
    GetToolTipTextFromResource(reinterpret_cast<NMTTDISPINFOW*>(lParam));
    return 0;
  }
  HWND target = GetParent(m_hwnd);
  // The drop-down of the view's toolbar belongs to the view, so it skips the frame. Other
  // notifications go to the parent.
  if (header->code == TBN_DROPDOWN && header->hwndFrom == m_viewToolbar && m_viewToolbar) target = CurrentView();
  return target ? SendMessageW(target, WM_NOTIFY, wParam, lParam) : 0;
}

LRESULT ViewHeaderWindow::OnSettingChange(UINT, WPARAM, LPARAM, bool&) {
  // The fonts and the scroll bar width may have changed, and both enter the layout.
  LayOut();
  InvalidateRect(m_hwnd, nullptr, FALSE);
  return 0;
}

LRESULT ViewHeaderWindow::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  // Forgets the tabs and toolbar handles, so later calls find no view and touch no dead window.
  // The message is then left unhandled for the default processing.
  m_tabs.clear();
  m_current = m_hot = -1;
  m_frameToolbar = m_viewToolbar = nullptr;
  handled = false;
  return 0;
}

bool ViewHeaderWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<ViewHeaderWindow> map[] = {
      winkit::OnMessage(WM_PAINT, &ViewHeaderWindow::OnPaint),
      winkit::OnMessage(WM_ERASEBKGND, &ViewHeaderWindow::OnEraseBackground),
      winkit::OnMessage(WM_SIZE, &ViewHeaderWindow::OnSize),
      winkit::OnMessage(WM_NCCALCSIZE, &ViewHeaderWindow::OnNcCalcSize),
      winkit::OnMessage(WM_NCPAINT, &ViewHeaderWindow::OnNcPaint),
      winkit::OnMessage(WM_MOUSEMOVE, &ViewHeaderWindow::OnMouseMove),
      winkit::OnMessage(WM_MOUSELEAVE, &ViewHeaderWindow::OnMouseLeave),
      winkit::OnMessage(WM_LBUTTONDOWN, &ViewHeaderWindow::OnButtonDown),
      winkit::OnMessage(WM_RBUTTONDOWN, &ViewHeaderWindow::OnButtonDown),
      winkit::OnMessage(WM_LBUTTONUP, &ViewHeaderWindow::OnLeftButtonUp),
      winkit::OnMessage(WM_CAPTURECHANGED, &ViewHeaderWindow::OnCaptureChanged),
      winkit::OnMessage(WM_LBUTTONDBLCLK, &ViewHeaderWindow::OnOtherClick),
      winkit::OnMessage(WM_RBUTTONDBLCLK, &ViewHeaderWindow::OnOtherClick),
      winkit::OnMessage(WM_MBUTTONDOWN, &ViewHeaderWindow::OnOtherClick),
      winkit::OnMessage(WM_MBUTTONDBLCLK, &ViewHeaderWindow::OnOtherClick),
      winkit::OnMessage(WM_KEYDOWN, &ViewHeaderWindow::OnKeyDown),
      winkit::OnMessage(WM_GETDLGCODE, &ViewHeaderWindow::OnGetDialogCode),
      winkit::OnMessage(WM_COMMAND, &ViewHeaderWindow::OnCommand),
      winkit::OnMessage(WM_NOTIFY, &ViewHeaderWindow::OnNotify),
      winkit::OnMessage(WM_SETTINGCHANGE, &ViewHeaderWindow::OnSettingChange),
      winkit::OnMessage(WM_DESTROY, &ViewHeaderWindow::OnDestroy),
  };
  // Both buttons' presses share OnButtonDown, which tells them apart by the message.
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

}  // namespace tovemo
