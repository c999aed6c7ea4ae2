/*
 * Runs a modal dialog whose texts and link are filled in when WM_INITDIALOG arrives. The launcher
 * is read at that moment, so SetUrlLauncher has to be called before Run.
 */
#include "about_dialog.h"

#include "account_rules.h"
#include "skinpak/frame_ids.h"
#include "winkit/message_map.h"
#include "winkit/window.h"

namespace tovemo {

INT_PTR AboutDialog::Run(HWND owner) { return DoModal(owner, IDD_ABOUT); }

bool AboutDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<AboutDialog> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &AboutDialog::OnInitDialog),
      winkit::OnCommand(IDOK, &AboutDialog::OnEnd),
      winkit::OnCommand(IDCANCEL, &AboutDialog::OnEnd),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT AboutDialog::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  winkit::CenterWindow(m_hwnd);
  SetDlgItemTextW(m_hwnd, IDC_ABOUT_VERSION, FormatResource(IDS_ABOUT_VERSION, m_longVersion).c_str());
  SetDlgItemTextW(m_hwnd, IDC_ABOUT_COPYRIGHT, winkit::LoadResourceString(IDS_ABOUT_COPYRIGHT).c_str());
  // An address that fails the check gets no link behaviour.
  if (IsWebAddress(m_homePage.c_str())) {
    // The lambda captures a copy of the launcher and so does not depend on the dialog object.
    UrlLauncher launch = m_launch;
    m_link.Attach(Item(IDC_ABOUT_LINK), m_homePage, std::wstring(),
                  [launch](const std::wstring& target) { launch(target.c_str()); });
  }
  return TRUE;
}

LRESULT AboutDialog::OnEnd(WORD, WORD id, HWND, bool&) {
  // 1 and 2 are the values of IDOK and IDCANCEL, so Run returns the id of the button.
  EndDialog(id == IDOK ? 1 : 2);
  return 0;
}

}  // namespace tovemo
