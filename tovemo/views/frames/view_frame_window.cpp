/*
 * Routes messages between a header and the view of its current tab. Commands enter at
 * ProcessWindowMessage, which offers them to the view and then to ProcessFrameMessage. The header
 * reports tab changes by WM_NOTIFY; OnTabChanged then moves m_currentView, which LayOut, the focus
 * handler and the forwarding handlers read. The header's height depends on fonts and toolbars, so
 * ComputeHeaderHeight runs before LayOut when one of those changes.
 */
#include "view_frame_window.h"

#include <algorithm>

#include "toolbar_helpers.h"
#include "ui_palette.h"
#include "winkit/message_map.h"
#include "winkit/toolbar.h"

namespace tovemo {
namespace {

constexpr DWORD kHeaderToolbarStyle = 0x4600114C;
constexpr DWORD kHeaderToolbarFlat = TBSTYLE_FLAT | TBSTYLE_TRANSPARENT;
constexpr DWORD kHeaderToolbarExtended =
    TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS | TBSTYLE_EX_HIDECLIPPEDBUTTONS;

int WindowHeight(HWND window) {
  // A missing or destroyed toolbar counts as 0 and so adds nothing to the maximum in
  // ViewHeaderHeight.
  if (!window || !IsWindow(window)) return 0;
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect.bottom - rect.top;
}

}  // namespace

ViewFrameWindow::ViewFrameWindow(ProgramHost& host) : NonClientBorder(1, 1, 1, 1), m_host(host), m_header(*this) {}

COLORREF ViewFrameWindow::NonClientBorderColour() const {
  return m_host.Palette().Colour(m_borderColour < 0 ? 1 : m_borderColour);
}

int ViewFrameWindow::AddTab(HWND view, const std::wstring& text) {
  // The header selects its first tab by itself, so OnTabChanged may already have run for this view
  // when the index comes back.
  if (!view || !m_header.IsWindow()) return -1;
  return m_header.AddTab(view, text);
}

void ViewFrameWindow::SelectTab(HWND view) {
  int index = m_header.FindTab(view);
  if (index >= 0) m_header.SelectTab(index);
}

void ViewFrameWindow::SetCaption(const std::wstring& text) {
  m_header.SetCaption(text);
}

void ViewFrameWindow::SetFrameToolbar(HWND toolbar) {
  HWND previous = m_header.FrameToolbar();
  if (previous && previous != toolbar) ShowWindow(previous, SW_HIDE);
  m_header.SetFrameToolbar(toolbar);
  if (toolbar) SetWindowPos(toolbar, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A changed height moves the view too, hence the frame's LayOut. The header is laid out in
  // either case: when its size stays the same it gets no WM_SIZE that would place the new toolbar.
  if (ComputeHeaderHeight()) LayOut();
  m_header.LayOut();
  if (m_header.IsWindow()) InvalidateRect(m_header.Handle(), nullptr, FALSE);
}

HWND ViewFrameWindow::CreateHeaderToolbar(UINT resourceId) {
  if (!m_header.IsWindow()) return nullptr;
  DWORD style = kHeaderToolbarStyle | kHeaderToolbarFlat;
  HWND toolbar = winkit::CreateToolbarFromResource(m_header.Handle(), resourceId, style, resourceId);
  if (!toolbar) return nullptr;
  SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, kHeaderToolbarExtended);
  AutoSizeToolBar(toolbar);
  return toolbar;
}

// Asks the current view for its toolbar and swaps it with the one shown. The header's SelectTab
// passes false because it lays itself out and repaints right afterwards.
void ViewFrameWindow::UpdateViewToolbar(bool relayout) {
  HWND view = m_header.CurrentView();
  HWND toolbar = view ? reinterpret_cast<HWND>(SendMessageW(view, WM_GETVIEWWINDOW, 0, 0)) : nullptr;
  HWND shown = m_header.ViewToolbar();
  if (toolbar != shown) {
    if (toolbar) SetWindowPos(toolbar, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The old toolbar may have been destroyed along with its view, so the handle is checked before
    // it is hidden.
    if (shown && ::IsWindow(shown)) ShowWindow(shown, SW_HIDE);
    m_header.SetViewToolbar(toolbar);
  }
  if (relayout) {
    if (ComputeHeaderHeight()) LayOut();
    m_header.LayOut();
    if (m_header.IsWindow()) InvalidateRect(m_header.Handle(), nullptr, FALSE);
  }
}

bool ViewFrameWindow::ComputeHeaderHeight() {
  UiPalette& palette = m_host.Palette();
  int height = ViewHeaderHeight(palette.Metrics(0).tmHeight, palette.Metrics(9).tmHeight,
                                WindowHeight(m_header.FrameToolbar()), WindowHeight(m_header.ViewToolbar()));
  // The result tells callers whether the view below has to move; an unchanged height saves them
  // the LayOut.
  if (height == m_headerHeight) return false;
  m_headerHeight = height;
  return true;
}

void ViewFrameWindow::LayOut() {
  // A minimised window has no useful client area, so the children keep their places until it is
  // restored.
  if (!IsWindow() || IsIconic(m_hwnd)) return;
  RECT client = {};
  GetClientRect(m_hwnd, &client);
  int width = client.right - client.left;
  // Clamped so that the view's height cannot go negative: with a client 20 high and a header of
  // 35, the header gets 20 and the view 0.
  int headerHeight = std::min<int>(m_headerHeight, client.bottom - client.top);
  HDWP positions = BeginDeferWindowPos(2);
  if (m_header.IsWindow() && positions) {
    positions = DeferWindowPos(positions, m_header.Handle(), nullptr, client.left, client.top, width, headerHeight,
                               SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // DeferWindowPos returns null on failure and the batch is then lost, so the handle is tested
  // again before the next step. SWP_SHOWWINDOW also brings up a view that has just become current.
  if (m_currentView && positions) {
    positions = DeferWindowPos(positions, m_currentView, nullptr, client.left, client.top + headerHeight, width,
                               client.bottom - client.top - headerHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  if (positions) EndDeferWindowPos(positions);
}

// A command is recognised by both parameters together. The list acts as a stack, since a view may
// cause another command while it handles the first.
bool ViewFrameWindow::IsCommandInFlight(WPARAM wParam, LPARAM lParam) const {
  return std::find(m_commandsInFlight.begin(), m_commandsInFlight.end(), std::make_pair(wParam, lParam)) !=
         m_commandsInFlight.end();
}

void ViewFrameWindow::SendCommandToView(WPARAM wParam, LPARAM lParam) {
  HWND view = m_currentView;
  if (!view || !::IsWindow(view)) return;
  HWND control = reinterpret_cast<HWND>(lParam);
  // The command came up from the view itself; sending it down again would make it circle between
  // the two.
  if (control && (control == view || IsChild(view, control))) return;
  SendCommandMarked(view, wParam, lParam);
}

LRESULT ViewFrameWindow::SendCommandMarked(HWND target, WPARAM wParam, LPARAM lParam) {
  m_commandsInFlight.emplace_back(wParam, lParam);
  LRESULT result = 0;
  // The mark has to go on a throw as well. One left behind would make ProcessWindowMessage swallow
  // later commands with the same parameters.
  try {
    result = SendMessageW(target, WM_COMMAND, wParam, lParam);
  } catch (...) {
    m_commandsInFlight.pop_back();
    throw;
  }
  m_commandsInFlight.pop_back();
  return result;
}

bool ViewFrameWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_COMMAND) {
    // Our own send coming back from the view: the outer call handles it.
    if (IsCommandInFlight(wParam, lParam)) {
      result = 0;
      return true;
    }
    // The view's answer is not used, and a throw from it is reported here; the frame's own map
    // gets the command afterwards.
    try {
      SendCommandToView(wParam, lParam);
    } catch (...) {
      winkit::ReportHandlerFailure(window, message);
    }
  }
  return ProcessFrameMessage(window, message, wParam, lParam, result);
}

bool ViewFrameWindow::ProcessViewFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<ViewFrameWindow> map[] = {
      winkit::OnMessage(WM_CREATE, &ViewFrameWindow::OnCreate),
      winkit::OnMessage(WM_DESTROY, &ViewFrameWindow::OnDestroy),
      winkit::OnMessage(WM_SIZE, &ViewFrameWindow::OnSize),
      winkit::OnMessage(WM_SETFOCUS, &ViewFrameWindow::OnSetFocus),
      winkit::OnMessage(WM_ERASEBKGND, &ViewFrameWindow::OnEraseBackground),
      winkit::OnMessage(WM_SETTINGCHANGE, &ViewFrameWindow::OnSettingChange),
      winkit::OnMessage(WM_CREATEHEADERTOOLBAR, &ViewFrameWindow::OnCreateHeaderToolbar),
      winkit::OnNotifyCode(kViewHeaderChanged, &ViewFrameWindow::OnViewHeaderChanged),
      winkit::OnNotify(kHeaderId, TCN_SELCHANGE, &ViewFrameWindow::OnTabChanged),
      winkit::OnNotify(kHeaderId, NM_CLICK, &ViewFrameWindow::OnTabClicked),
      winkit::Chain(&ViewFrameWindow::BorderChain),
      winkit::OnMessage(WM_FORWARDMSG_VIEW, &ViewFrameWindow::OnForward),
      winkit::OnMessageRange(WM_KEYDOWN, 0x0109, &ViewFrameWindow::OnForward),
  };
  // The border's messages are tried before the two OnForward entries, which pass keys and
  // forwarded messages to the current view.
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT ViewFrameWindow::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  m_images.Reset(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4));
  // Returning -1 from WM_CREATE makes the window's creation fail. The header must come before
  // CreateContent, because AddTab and CreateHeaderToolbar refuse to work without it.
  if (!m_header.CreateHeader(m_hwnd, m_headerStyle, kHeaderId)) return -1;
  ComputeHeaderHeight();
  if (!CreateContent()) return -1;
  return 0;
}

LRESULT ViewFrameWindow::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  m_images.Reset();
  handled = false;
  return 0;
}

LRESULT ViewFrameWindow::OnSize(UINT, WPARAM wParam, LPARAM, bool&) {
  if (wParam != SIZE_MINIMIZED) LayOut();
  return 0;
}

LRESULT ViewFrameWindow::OnSetFocus(UINT, WPARAM, LPARAM, bool&) {
  // The header takes the capture on a left press; until it is released the focus is not pushed to
  // the view.
  if (m_currentView && GetCapture() != m_header.Handle()) SetFocus(m_currentView);
  return 0;
}

LRESULT ViewFrameWindow::OnEraseBackground(UINT, WPARAM, LPARAM, bool& handled) {
  // The view covers the area below the header, so erasing would only flicker. Without a view the
  // default erase fills it.
  if (m_currentView) return 1;
  handled = false;
  return 0;
}

LRESULT ViewFrameWindow::OnSettingChange(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  // Windows broadcasts this message to top-level windows, so the header, a child, is told from
  // here.
  if (m_header.IsWindow()) SendMessageW(m_header.Handle(), message, wParam, lParam);
  if (ComputeHeaderHeight()) {
    LayOut();
    InvalidateRect(m_hwnd, nullptr, TRUE);
  }
  return 0;
}

LRESULT ViewFrameWindow::OnCreateHeaderToolbar(UINT, WPARAM wParam, LPARAM, bool&) {
  return reinterpret_cast<LRESULT>(CreateHeaderToolbar(static_cast<UINT>(wParam)));
}

LRESULT ViewFrameWindow::OnForward(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (!m_currentView) {
    handled = false;
    return 0;
  }
  return SendMessageW(m_currentView, message, wParam, lParam);
}

LRESULT ViewFrameWindow::OnViewHeaderChanged(int, NMHDR*, bool&) {
  UpdateViewToolbar(true);
  return 0;
}

LRESULT ViewFrameWindow::OnTabChanged(int, NMHDR*, bool&) {
  HWND view = m_header.CurrentView();
  if (view == m_currentView) return 0;
  HWND old = m_currentView;
  m_currentView = view;
  // m_currentView is already the new view, so LayOut places and shows it while the old one is
  // still visible; hiding the old one first would expose the bare frame in between.
  LayOut();
  if (old && ::IsWindow(old)) {
    ShowWindow(old, SW_HIDE);
    SendMessageW(old, WM_DEACTIVATEVIEW, 0, 0);
  }
  if (view) {
    SetFocus(view);
    SendMessageW(view, WM_ACTIVATEVIEW, 0, 0);
  }
  return 0;
}

LRESULT ViewFrameWindow::OnTabClicked(int, NMHDR* header, bool&) {
  const ViewHeaderNotify* record = reinterpret_cast<const ViewHeaderNotify*>(header);
  // The click arrives before the header changes its tab, so the indices match just when the
  // current tab is clicked again. For another tab, OnTabChanged moves the focus. The 0 returned
  // lets the header go on with the selection.
  if (record->index >= 0 && record->index == m_header.Current() && m_currentView) SetFocus(m_currentView);
  return 0;
}

}  // namespace tovemo
