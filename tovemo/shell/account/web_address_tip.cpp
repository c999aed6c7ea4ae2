/*
 * Shows a modal tip with the address of the user's personal page as a link, and remembers whether
 * the tip should come again. RunWebAddressTip checks the name and runs the dialog, whose message
 * map sends initialisation, OK and Cancel to the three handlers. OK writes the check box to the
 * settings and saves them, while Cancel leaves them as they were.
 */
#include "web_address_tip.h"

#include "account_host.h"
#include "account_rules.h"
#include "service_address.h"
#include "settings.h"
#include "skinpak/account_ids.h"
#include "winkit/dialog.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"
#include "winkit/window.h"

namespace tovemo {

WebAddressTipDialog::WebAddressTipDialog(AccountHost& host, const std::wstring& userName)
    : m_host(host), m_userName(userName) {}

bool WebAddressTipDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                               LRESULT& result) {
  static const winkit::MessageEntry<WebAddressTipDialog> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &WebAddressTipDialog::OnInitDialog),
      winkit::OnCommand(IDOK, &WebAddressTipDialog::OnOk),
      winkit::OnCommand(IDCANCEL, &WebAddressTipDialog::OnCancel),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT WebAddressTipDialog::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  winkit::SetChecked(m_hwnd, IDC_TIP_AGAIN, m_showAgain);
  SetDlgItemTextW(m_hwnd, IDC_TIP_TEXT, FormatResource(IDS_WEB_ADDRESS_TIP, m_userName).c_str());
  std::wstring address = m_host.Service().PersonalPage(m_userName);
  if (!address.empty()) {
    // The lambda captures this local copy and not the dialog, so a launcher set later does not
    // reach the link.
    UrlLauncher launch = m_launch;
    m_link.Attach(GetDlgItem(m_hwnd, IDC_WEB_LINK), address, address + L"/",
                  [launch](const std::wstring& target) { launch(target.c_str()); });
  } else {
    ShowWindow(GetDlgItem(m_hwnd, IDC_WEB_LINK), SW_HIDE);
  }
  winkit::CenterWindow(m_hwnd);
  return TRUE;
}

LRESULT WebAddressTipDialog::OnOk(WORD, WORD, HWND, bool&) {
  // The member changes here alone, so after a Cancel ShowAgain() still returns its initial true,
  // whatever the check box showed.
  m_showAgain = winkit::IsChecked(m_hwnd, IDC_TIP_AGAIN);
  EndDialog(IDOK);
  Settings& settings = m_host.AccountSettings();
  settings.m_webaddr = m_showAgain;
  settings.Save();
  return 0;
}

LRESULT WebAddressTipDialog::OnCancel(WORD, WORD, HWND, bool&) {
  EndDialog(IDCANCEL);
  return 0;
}

INT_PTR RunWebAddressTip(AccountHost& host, const std::wstring& userName) {
  if (!IsSignInName(userName)) return 0;
  WebAddressTipDialog dialog(host, userName);
  return dialog.DoModal(winkit::ModalOwner(host.ApplicationWindow()), IDD_WEB_ADDRESS_TIP);
}

}  // namespace tovemo
