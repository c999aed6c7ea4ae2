// Changes the password of the signed-in account with the network service
// through the node object. IDOK after a successful change (the new password
// is then the saved one), IDCANCEL otherwise; a refused change keeps the
// dialog open for another try. While the request is out the dialog cannot
// be closed. The passwords are wiped after use and never logged.
#pragma once

#include <windows.h>

#include <string>

#include "account_host.h"
#include "winkit/dialog.h"

namespace tovemo {

// The first failing field of the form, or 0 when all pass; `messageId` and
// `number` are the message string and its argument (0 when it has none).
struct PasswordFieldCheck {
  int field = 0;
  UINT messageId = 0;
  int number = 0;
};
PasswordFieldCheck CheckPasswordFields(const std::wstring& oldPassword, const std::wstring& newPassword,
                                       const std::wstring& again);

class ChangePasswordDialog : public winkit::Dialog {
 public:
  static constexpr size_t kMinLength = 5;
  static constexpr size_t kMaxLength = 24;

  explicit ChangePasswordDialog(AccountHost& host) : m_host(host) {}
  ~ChangePasswordDialog() override;

  INT_PTR Run(HWND owner);
  bool Busy() const { return m_busy; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnColourStatic(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnOk(WORD code, WORD id, HWND control, bool& handled);
  LRESULT OnCancel(WORD code, WORD id, HWND control, bool& handled);

  bool CheckFields();
  void ShowLine(const std::wstring& text);
  void SendChange();
  void EnterBusy();
  void LeaveBusy();

  AccountHost& m_host;
  std::wstring m_oldPassword;
  std::wstring m_newPassword;
  bool m_busy = false;
};

}  // namespace tovemo
