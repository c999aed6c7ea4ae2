/*
 * Turns a static control into a link that calls a supplied function with its target. Attach
 * subclasses the control, stores the target, label and callback and builds an underlined font;
 * ProcessWindowMessage then routes painting, mouse, keyboard and focus messages to the handlers.
 * Clicks and keys both end in Go. Handlers that clear the handled flag leave the message to
 * further processing.
 */
#include "winkit/hyperlink.h"

#include <windowsx.h>

#include "winkit/message_map.h"

namespace winkit {

bool Hyperlink::Attach(HWND control, const std::wstring& target, const std::wstring& label, Navigate navigate) {
  // Subclassing comes first, so a failure leaves the control's style, font and text as they were.
  if (!Subclass(control)) return false;
  m_target = target;
  m_label = label.empty() ? target : label;
  m_navigate = std::move(navigate);
  // SS_NOTIFY lets a static control take mouse input, and WS_TABSTOP makes the link reachable with
  // the Tab key.
  SetWindowLongW(control, GWL_STYLE, GetWindowLongW(control, GWL_STYLE) | SS_NOTIFY | WS_TABSTOP);
  HFONT base = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  LOGFONTW font = {};
  // WM_GETFONT returns null for a control that uses the system font; the message box font is the
  // base then.
  if (!base || !GetObjectW(base, sizeof(font), &font)) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    font = metrics.lfMessageFont;
  }
  font.lfUnderline = TRUE;
  // The font is built from a copied description, so the control's own font is not underlined.
  m_font.Reset(CreateFontIndirectW(&font));
  SetWindowTextW(control, m_label.c_str());
  InvalidateRect(control, nullptr, TRUE);
  return true;
}

bool Hyperlink::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const MessageEntry<Hyperlink> map[] = {
      OnMessage(WM_PAINT, &Hyperlink::OnPaint),
      OnMessage(WM_SETCURSOR, &Hyperlink::OnSetCursor),
      OnMessage(WM_LBUTTONUP, &Hyperlink::OnLeftButtonUp),
      OnMessage(WM_KEYDOWN, &Hyperlink::OnKeyDown),
      OnMessage(WM_GETDLGCODE, &Hyperlink::OnGetDlgCode),
      OnMessage(WM_SETFOCUS, &Hyperlink::OnFocus),
      OnMessage(WM_KILLFOCUS, &Hyperlink::OnFocus),
      OnMessage(WM_NCHITTEST, &Hyperlink::OnNcHitTest),
  };
  return DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT Hyperlink::OnPaint(UINT, WPARAM, LPARAM, bool&) {
  PaintScope paint(m_hwnd);
  HDC dc = paint.Get();
  RECT client;
  GetClientRect(m_hwnd, &client);
  HWND parent = GetParent(m_hwnd);
  // The parent's background brush for statics, as for any static.
  HBRUSH background = reinterpret_cast<HBRUSH>(
      SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hwnd)));
  FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kLinkColour);
  // This is declared after paint and so is destroyed before it, while the device context is still
  // in use.
  SelectScope font(dc, m_font.Get());
  RECT text = client;
  DrawTextW(dc, m_label.c_str(), static_cast<int>(m_label.size()), &text,
            DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (GetFocus() == m_hwnd) {
    RECT focus = client;
    // DT_CALCRECT measures without drawing and shrinks the rectangle to the label, so the focus
    // frame does not span the whole control.
    DrawTextW(dc, m_label.c_str(), static_cast<int>(m_label.size()), &focus, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    DrawFocusRect(dc, &focus);
  }
  return 0;
}

LRESULT Hyperlink::OnSetCursor(UINT, WPARAM, LPARAM, bool&) {
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return TRUE;
}

LRESULT Hyperlink::OnLeftButtonUp(UINT, WPARAM, LPARAM lParam, bool&) {
  // These macros keep the sign, which matters for a release left of or above the control, where
  // the coordinates are negative.
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT client;
  GetClientRect(m_hwnd, &client);
  if (PtInRect(&client, point)) Go();
  return 0;
}

LRESULT Hyperlink::OnKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam == VK_RETURN || wParam == VK_SPACE) {
    Go();
    return 0;
  }
  // Other keys, such as Tab, are not consumed here.
  handled = false;
  return 0;
}

LRESULT Hyperlink::OnGetDlgCode(UINT, WPARAM, LPARAM, bool&) { return DLGC_WANTCHARS | DLGC_BUTTON; }

// Serves both gaining and losing focus: OnPaint draws the focus frame according to GetFocus, so
// either change needs a repaint.
LRESULT Hyperlink::OnFocus(UINT, WPARAM, LPARAM, bool& handled) {
  InvalidateRect(m_hwnd, nullptr, TRUE);
  handled = false;
  return 0;
}

// A static control can answer HTTRANSPARENT, which sends the mouse to the window beneath; HTCLIENT
// keeps clicks and the hand cursor here.
LRESULT Hyperlink::OnNcHitTest(UINT, WPARAM, LPARAM, bool&) { return HTCLIENT; }

void Hyperlink::Go() {
  // Without a callback or with an empty target the link does nothing.
  if (m_navigate && !m_target.empty()) m_navigate(m_target);
}

}  // namespace winkit
