// Dialogs from templates of the resource instance, modal or modeless. The
// object pointer travels in WM_INITDIALOG's lParam, is kept in the dialog's
// DWLP_USER slot, null-checked on every message and cleared at
// WM_NCDESTROY. A handled message's answer goes to DWLP_MSGRESULT (or is
// returned directly for the messages that answer that way).
#pragma once

#include <windows.h>

#include "winkit/message_loop.h"
#include "winkit/window.h"

namespace winkit {

class Dialog : public WindowBase {
 public:
  // Runs the dialog modally; the value given to EndDialog, or -1 when the
  // template cannot be loaded.
  INT_PTR DoModal(HWND parent, UINT templateId);
  // Creates a modeless (or child) dialog; null on failure.
  HWND Create(HWND parent, UINT templateId);

  // Ends a modal dialog with `result`.
  bool EndDialog(INT_PTR result);

  HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }

  // The messages a dialog procedure answers by its return value instead of
  // DWLP_MSGRESULT.
  static bool AnswersDirectly(UINT message);
  // The procedure's answer for a message: handled or not, with its result.
  static INT_PTR DialogAnswer(HWND dialog, UINT message, bool handled, LRESULT result);
};

// The owner for a modal window: the thread's active window, else `fallback`.
// A box without an owner would leave the program's windows enabled, and
// closable, under its loop.
inline HWND ModalOwner(HWND fallback) {
  HWND active = GetActiveWindow();
  return active ? active : fallback;
}

// The same for a box opened from inside a frame (a view, a pane): the
// fallback is the top-level window that holds `window`.
inline HWND ModalOwnerFrom(HWND window) {
  return ModalOwner(window ? GetAncestor(window, GA_ROOT) : nullptr);
}

// IsDialogMessage for a modeless dialog, as a filter of the thread's loop.
class ModelessDialogFilter : public MessageFilter {
 public:
  explicit ModelessDialogFilter(HWND dialog) : m_dialog(dialog) {}
  bool PreTranslateMessage(MSG* message) override;

 private:
  HWND m_dialog;
};

}  // namespace winkit
