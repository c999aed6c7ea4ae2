/*
 * Shows a modal dialog with two text fields and keeps their contents in two members. Presets
 * travel from the members to the controls when the dialog opens, and the edited texts come back
 * only on IDOK, so a cancelled run leaves the members as they were.
 */
#include "text_pair_dialog.h"

#include "dialog_messages.h"
#include "skinpak/resource_ids.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"

namespace tovemo {

TextPairDialog::~TextPairDialog() {
  WipeString(m_first);
  WipeString(m_second);
}

INT_PTR TextPairDialog::Run(HWND owner) { return DoModal(owner, IDD_TEXT_PAIR); }

bool TextPairDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
  static const winkit::MessageEntry<TextPairDialog> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &TextPairDialog::OnInitDialog),
      winkit::OnCommand(IDOK, &TextPairDialog::OnOk),
      winkit::OnCommand(IDCANCEL, &TextPairDialog::OnCancel),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT TextPairDialog::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  // The edit limit holds for user input, not for text set by the program, so OnOk passes the same
  // limits again when it reads.
  SendDlgItemMessageW(m_hwnd, IDC_PASSWORD, EM_SETLIMITTEXT, kFirstLimit, 0);
  SendDlgItemMessageW(m_hwnd, IDC_HINT, EM_SETLIMITTEXT, kSecondLimit, 0);
  if (winkit::SetDialogText(m_hwnd, IDC_PASSWORD, m_first)) winkit::SetDialogText(m_hwnd, IDC_HINT, m_second);
  winkit::CenterWindow(m_hwnd);
  return TRUE;
}

LRESULT TextPairDialog::OnOk(WORD, WORD, HWND, bool&) {
  return GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT {
    std::wstring first, second;
    // Both texts go into locals first, so a failed read leaves the members unchanged and the
    // dialog open.
    if (!winkit::GetDialogText(m_hwnd, IDC_PASSWORD, first, kFirstLimit)) return 0;
    if (!winkit::GetDialogText(m_hwnd, IDC_HINT, second, kSecondLimit)) {
      WipeString(first);
      return 0;
    }
    // Wiped before the swap, since the old password would otherwise pass to a local and be freed
    // still readable.
    WipeString(m_first);
    m_first.swap(first);
    m_second.swap(second);
    EndDialog(IDOK);
    return 0;
  });
}

LRESULT TextPairDialog::OnCancel(WORD, WORD, HWND, bool&) {
  EndDialog(IDCANCEL);
  return 0;
}

}  // namespace tovemo
