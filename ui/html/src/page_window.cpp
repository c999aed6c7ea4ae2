/*
 * Turns the window messages of the page and of its input fields into calls on the Document, which
 * does the actual work. PageWindow goes through a message map, InputField through a switch, and
 * both decline every message while they have no document. The `handled` flag, or InputField's
 * return value, decides whether default processing follows. Keys from both end in Document::OnKey,
 * whose last argument tells them apart: null for the page, the element for a field.
 */
#include "html/page_window.h"

#include <windowsx.h>

#include <winkit/message_map.h>

#include "html/document.h"
#include "html/node.h"

namespace html {

bool PageWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<PageWindow> map[] = {
      winkit::OnMessage(WM_PAINT, &PageWindow::OnPaint),
      winkit::OnMessage(WM_ERASEBKGND, &PageWindow::OnEraseBackground),
      winkit::OnMessage(WM_SIZE, &PageWindow::OnSize),
      winkit::OnMessage(WM_VSCROLL, &PageWindow::OnScroll),
      winkit::OnMessage(WM_HSCROLL, &PageWindow::OnScroll),
      winkit::OnMessage(WM_MOUSEWHEEL, &PageWindow::OnWheel),
      winkit::OnMessage(WM_MOUSEMOVE, &PageWindow::OnMouseMove),
      winkit::OnMessage(WM_MOUSELEAVE, &PageWindow::OnMouseLeave),
      winkit::OnMessage(WM_LBUTTONDOWN, &PageWindow::OnButton),
      winkit::OnMessage(WM_LBUTTONUP, &PageWindow::OnButton),
      winkit::OnMessage(WM_LBUTTONDBLCLK, &PageWindow::OnButton),
      winkit::OnMessage(WM_RBUTTONDOWN, &PageWindow::OnButton),
      winkit::OnMessage(WM_RBUTTONUP, &PageWindow::OnButton),
      winkit::OnMessage(WM_CONTEXTMENU, &PageWindow::OnContextMenu),
      winkit::OnMessage(WM_SETCURSOR, &PageWindow::OnSetCursor),
      winkit::OnMessage(WM_KEYDOWN, &PageWindow::OnKey),
      winkit::OnMessage(WM_KEYUP, &PageWindow::OnKey),
      winkit::OnMessage(WM_CHAR, &PageWindow::OnKey),
      winkit::OnMessage(WM_SETFOCUS, &PageWindow::OnFocus),
      winkit::OnMessage(WM_KILLFOCUS, &PageWindow::OnFocus),
      winkit::OnMessage(WM_TIMER, &PageWindow::OnTimer),
      winkit::OnMessage(Document::kImageMessage, &PageWindow::OnImage),
      winkit::OnMessage(WM_GETDLGCODE, &PageWindow::OnGetDlgCode),
      winkit::OnCommandRange(0, 0xFFFF, &PageWindow::OnCommand),
  };
  // The handlers use m_document without a test, so this check has to come before the dispatch.
  if (!m_document) return false;
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT PageWindow::OnPaint(UINT, WPARAM, LPARAM, bool&) {
  // The default procedure is skipped, so the document has to validate the window itself, or
  // Windows would keep sending WM_PAINT.
  m_document->OnPaint(Handle());
  return 0;
}

// Nonzero tells Windows the background is done. The whole area is left to OnPaint, which avoids a
// flash of background before each paint.
LRESULT PageWindow::OnEraseBackground(UINT, WPARAM, LPARAM, bool&) { return 1; }

LRESULT PageWindow::OnSize(UINT, WPARAM, LPARAM, bool&) {
  m_document->OnSize();
  return 0;
}

LRESULT PageWindow::OnScroll(UINT message, WPARAM wParam, LPARAM, bool&) {
  // The document is held for the length of the call.
  DocumentHold hold(m_document);
  m_document->OnScroll(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
  return 0;
}

LRESULT PageWindow::OnWheel(UINT, WPARAM wParam, LPARAM, bool&) {
  DocumentHold hold(m_document);
  m_document->OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
  return 0;
}

LRESULT PageWindow::OnMouseMove(UINT, WPARAM, LPARAM lParam, bool&) {
  // These macros keep the sign: a point left of the window stays -5, where LOWORD would make it
  // 65531.
  m_document->OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  return 0;
}

LRESULT PageWindow::OnMouseLeave(UINT, WPARAM, LPARAM, bool&) {
  m_document->OnMouseLeave();
  return 0;
}

LRESULT PageWindow::OnButton(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
      m_document->OnButtonDown(point, false, wParam);
      break;
    // Windows sends this in place of the second button-down, so OnDoubleClick has to cover that
    // press too.
    case WM_LBUTTONDBLCLK:
      m_document->OnDoubleClick(point, wParam);
      break;
    case WM_LBUTTONUP:
      m_document->OnButtonUp(point, false, wParam);
      break;
    case WM_RBUTTONDOWN:
      m_document->OnButtonDown(point, true, wParam);
      break;
    case WM_RBUTTONUP:
      m_document->OnButtonUp(point, true, wParam);
      // The default procedure turns it into WM_CONTEXTMENU.
      handled = false;
      break;
    default:
      break;
  }
  return 0;
}

LRESULT PageWindow::OnContextMenu(UINT, WPARAM, LPARAM lParam, bool& handled) {
  // A menu opened from the keyboard arrives with the point (-1, -1), which is passed on as it is.
  handled = m_document->OnContextMenu(Handle(), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  return 0;
}

LRESULT PageWindow::OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Over the frame or a child window the default procedure chooses the cursor; the document is
  // asked only for the page's own client area.
  handled = LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == Handle() &&
            m_document->OnSetCursor(Handle());
  return TRUE;
}

LRESULT PageWindow::OnKey(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = m_document->OnKey(message, wParam, lParam, nullptr);
  return 0;
}

LRESULT PageWindow::OnFocus(UINT message, WPARAM, LPARAM, bool&) {
  m_document->OnFocusChange(message == WM_SETFOCUS);
  return 0;
}

LRESULT PageWindow::OnTimer(UINT, WPARAM wParam, LPARAM, bool&) {
  m_document->OnTimer(wParam);
  return 0;
}

LRESULT PageWindow::OnImage(UINT, WPARAM, LPARAM lParam, bool&) {
  m_document->OnImageResult(lParam);
  return 0;
}

LRESULT PageWindow::OnCommand(WORD code, WORD, HWND control, bool& handled) {
  // Menu and accelerator commands carry no control window and are passed on unhandled.
  if (!control) {
    handled = false;
    return 0;
  }
  m_document->OnControlCommand(control, code);
  return 0;
}

// Inside a dialog this keeps Tab, Enter and the arrows coming to the page instead of moving the
// dialog's focus.
LRESULT PageWindow::OnGetDlgCode(UINT, WPARAM, LPARAM, bool&) { return DLGC_WANTALLKEYS | DLGC_WANTCHARS; }

bool InputField::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (!m_document) return false;
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      result = 0;
      // True means the document used the key, and the edit control then never sees it.
      return m_document->OnKey(message, wParam, lParam, m_element);
    case WM_CHAR:
      result = 0;
      // Tab, Enter and Escape would only beep in a one-line field.
      if (wParam == '\t' || wParam == '\r' || wParam == 27) {
        m_document->OnKey(message, wParam, lParam, m_element);
        return true;
      }
      return m_document->OnKey(message, wParam, lParam, m_element);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // wParam is the other window, the one losing or gaining the focus. Returning false lets the
      // edit control do its own focus work, such as the caret.
      m_document->OnControlFocus(m_element, message == WM_SETFOCUS, reinterpret_cast<HWND>(wParam));
      return false;
    case WM_CONTEXTMENU: {
      winkit::IDocHostUIHandlerDispatch* host = m_document->Host();
      // Starting from S_FALSE brings up the field's own menu when there is no host or the host
      // sets no answer.
      HRESULT answer = S_FALSE;
      if (host) {
        DocumentHold hold(m_document);
        host->ShowContextMenu(winkit::kContextMenuControl, static_cast<DWORD>(GET_X_LPARAM(lParam)),
                              static_cast<DWORD>(GET_Y_LPARAM(lParam)), nullptr, m_element, &answer);
      }
      // S_FALSE: the field's own menu.
      result = 0;
      return answer != S_FALSE;
    }
    case WM_GETDLGCODE:
      // DLGC_HASSETSEL also tells a dialog that the field understands EM_SETSEL.
      result = DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_HASSETSEL;
      return true;
    default:
      return false;
  }
}

}  // namespace html
