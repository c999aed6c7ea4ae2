/*
 * Runs dialog boxes through the same object-based message handling as other windows. DoModal and
 * Create pass the object as the init parameter, DialogProc stores it in DWLP_USER at
 * WM_INITDIALOG, and DialogMessage processes messages and converts the outcome to a dialog
 * procedure's return value. WM_NCDESTROY cuts the link between window and object. A separate
 * filter gives modeless dialogs their keyboard navigation.
 */
#include "winkit/dialog.h"

#include "winkit/posted_records.h"
#include "winkit/window_boundary.h"
#include "winkit/window_impl.h"
#include "winkit/window_module.h"

namespace winkit {

// For these messages the system reads the dialog procedure's return value as the answer itself,
// such as a brush for WM_CTLCOLOREDIT.
bool Dialog::AnswersDirectly(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return true;
    default:
      return false;
  }
}

// A handled WM_NOTIFY with result 5 stores 5 in DWLP_MSGRESULT and returns TRUE; an unhandled
// message returns FALSE so that the dialog manager acts on it.
INT_PTR Dialog::DialogAnswer(HWND dialog, UINT message, bool handled, LRESULT result) {
  if (!handled) return FALSE;
  if (AnswersDirectly(message)) return static_cast<INT_PTR>(result);
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
  return TRUE;
}

INT_PTR Dialog::DoModal(HWND parent, UINT templateId) {
  if (m_hwnd) return -1;
  // The cast to WindowBase* comes first because DialogProc casts the LPARAM back to exactly that
  // type.
  return DialogBoxParamW(ResourceInstance(), MAKEINTRESOURCEW(templateId), parent, &WindowProcedures::DialogProc,
                         reinterpret_cast<LPARAM>(static_cast<WindowBase*>(this)));
}

HWND Dialog::Create(HWND parent, UINT templateId) {
  if (m_hwnd) return nullptr;
  return CreateDialogParamW(ResourceInstance(), MAKEINTRESOURCEW(templateId), parent, &WindowProcedures::DialogProc,
                            reinterpret_cast<LPARAM>(static_cast<WindowBase*>(this)));
}

bool Dialog::EndDialog(INT_PTR result) { return m_hwnd && ::EndDialog(m_hwnd, result) != FALSE; }

INT_PTR CALLBACK WindowProcedures::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowBase* object = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(window, DWLP_USER));
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get FALSE from
  // DialogMessage.
  if (message == WM_INITDIALOG && !object) {
    object = reinterpret_cast<WindowBase*>(lParam);
    if (!object) return FALSE;
    object->m_hwnd = window;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(object));
  }
  return DialogMessage(object, window, message, wParam, lParam);
}

INT_PTR WindowProcedures::DialogMessage(WindowBase* object, HWND window, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  if (!object) return FALSE;
  Enter(object);
  LRESULT result = 0;
  bool handled = Process(object, window, message, wParam, lParam, result);
  INT_PTR answer = Dialog::DialogAnswer(window, message, handled, result);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
    Detach(object, window);
  }
  Leave(object, window);
  return answer;
}

bool ModelessDialogFilter::PreTranslateMessage(MSG* message) {
  if (!m_dialog || !IsWindow(m_dialog)) return false;
  // Messages for windows outside the dialog are left alone, so that it does not take their keys.
  if (message->hwnd != m_dialog && !IsChild(m_dialog, message->hwnd)) return false;
  return IsDialogMessageW(m_dialog, message) != FALSE;
}

}  // namespace winkit
