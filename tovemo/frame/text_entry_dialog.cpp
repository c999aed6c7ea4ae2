/*
 * Edits one string in a modal dialog: the text given at construction fills the edit, and only an
 * accepted OK stores the edit's content back, so after a cancel Text() still returns the original.
 */
#include "text_entry_dialog.h"

#include "skinpak/frame_ids.h"
#include "winkit/message_map.h"
#include "winkit/window.h"

namespace tovemo {

INT_PTR TextEntryDialog::Run(HWND owner) { return DoModal(owner, IDD_TEXT_ENTRY); }

bool TextEntryDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           LRESULT& result) {
  static const winkit::MessageEntry<TextEntryDialog> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &TextEntryDialog::OnInitDialog),
      winkit::OnCommand(IDOK, &TextEntryDialog::OnOk),
      winkit::OnCommand(IDCANCEL, &TextEntryDialog::OnCancel),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT TextEntryDialog::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  SetDlgItemTextW(m_hwnd, IDC_TEXT_ENTRY, m_text.c_str());
  winkit::CenterWindow(m_hwnd);
  return TRUE;
}

LRESULT TextEntryDialog::OnOk(WORD, WORD, HWND, bool&) {
  HWND edit = Item(IDC_TEXT_ENTRY);
  int length = edit ? GetWindowTextLengthW(edit) : -1;
  // A missing edit counts as length -1 and is refused just like a text that is too long: 128
  // characters pass, 129 beep, give the edit the focus back and leave m_text as it was.
  if (length < 0 || static_cast<size_t>(length) > kMaxLength) {
    MessageBeep(static_cast<UINT>(-1));
    if (edit) SetFocus(edit);
    return 0;
  }
  m_text = winkit::WindowText(edit);
  EndDialog(IDOK);
  return 0;
}

LRESULT TextEntryDialog::OnCancel(WORD, WORD, HWND, bool&) {
  EndDialog(IDCANCEL);
  return 0;
}

}  // namespace tovemo
