// The tip after a successful sign-in that tells the user the address of the
// personal page the service keeps for them; its check box stops it for
// later sign-ins.
#pragma once

#include <string>

#include "open_url.h"
#include "winkit/dialog.h"
#include "winkit/hyperlink.h"

namespace tovemo {

class AccountHost;

class WebAddressTipDialog : public winkit::Dialog {
 public:
  WebAddressTipDialog(AccountHost& host, const std::wstring& userName);
  void SetUrlLauncher(UrlLauncher launch) { m_launch = launch; }
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  bool ShowAgain() const { return m_showAgain; }

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnOk(WORD, WORD, HWND, bool&);
  LRESULT OnCancel(WORD, WORD, HWND, bool&);

  AccountHost& m_host;
  std::wstring m_userName;
  bool m_showAgain = true;
  UrlLauncher m_launch = &ShellOpenUrl;
  winkit::Hyperlink m_link;
};

// Runs the tip over the active window when `userName` passes the user-name
// rule (no address is built of any other name); IDOK, IDCANCEL, or 0 when
// nothing was shown.
INT_PTR RunWebAddressTip(AccountHost& host, const std::wstring& userName);

}  // namespace tovemo
