// The sign-in sheet: a Wizard97 sheet with one page where the user enters a
// user name and a password, picks the start-up options and starts the
// sign-in; the Finish button signs in. Everything it achieves it does
// before it closes (settings, tovemo.ini, the auto-start shortcut, the
// node's sign-in), so its result is not used.
#pragma once

#include <string>

#include "open_url.h"
#include "winkit/hyperlink.h"
#include "winkit/property_sheet.h"

namespace tovemo {

class AccountHost;

class SignInPage : public winkit::PropertyPage {
 public:
  explicit SignInPage(AccountHost& host);
  ~SignInPage() override;

  // A NodeSignInStatusEnum value shown at once; -1 for none.
  void SetLastSignInStatus(long status) { m_lastStatus = status; }
  // Opens the forgotten-password page (the shell by default).
  void SetUrlLauncher(UrlLauncher launch) { m_launch = launch; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnWizardFinish() override;

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnCtlColorStatic(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnNameChosen(WORD, WORD, HWND, bool&);
  LRESULT OnFieldEdited(WORD, WORD, HWND, bool&);
  LRESULT OnAutoSignInClicked(WORD, WORD, HWND, bool&);
  LRESULT OnSignUp(WORD, WORD, HWND, bool&);

  void UpdateFinishButton(const std::wstring* chosenName = nullptr);
  void ShowMessage(const std::wstring& text);
  bool CheckUserName();
  bool CheckPassword();
  // The text of 1105 trimmed and without the service suffix, put back when it changed.
  std::wstring ReadUserName();

  AccountHost& m_host;
  long m_lastStatus = -1;
  UrlLauncher m_launch = &ShellOpenUrl;
  std::wstring m_userName;
  std::wstring m_password;
  bool m_startWithWindows = false;
  bool m_autoSignIn = false;
  bool m_savePassword = false;
  winkit::Hyperlink m_forgotLink;
};

class SignInSheet : public winkit::SheetWindow {
 public:
  SignInSheet();
};

// The caller's side: builds the sheet with `lastStatus` (-1 for none) and
// runs it modally over `owner`.
void RunSignInSheet(AccountHost& host, HWND owner, long lastStatus);

}  // namespace tovemo
