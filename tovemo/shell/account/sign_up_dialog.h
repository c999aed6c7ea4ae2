// Signing up for a new account: the sign-up dialog with its form pane (the
// fields, the user-name check and its limiter) and its result pane (what
// was registered), talking to the service through the node.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "account_check_limiter.h"
#include "winkit/dialog.h"

namespace tovemo {

class AccountHost;
class SignUpDialog;

// What the user registers.
struct SignUpRecord {
  std::wstring userName, password, emailAddress, fullName;
  std::wstring countryCode, genderCode, birthday;
  std::wstring countryName, genderName;
  void Wipe();
};

class SignUpFormPane : public winkit::Dialog {
 public:
  explicit SignUpFormPane(SignUpDialog& dialog) : m_dialog(dialog) {}
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The validation in form order; on failure the message is in line 1108
  // and the field has the focus.
  bool ValidateForm();
  bool ValidateName();
  void ReadInto(SignUpRecord& record);
  void SetBusy(bool busy);
  void ShowError(const std::wstring& text);
  void ShowInfo(const std::wstring& text);
  void CheckName();
  // Remembers the name the service reported as taken (or forgets it).
  void SetRefusedName(const std::wstring& name) { m_refusedName = name; }
  const AccountCheckLimiter& Limiter() const { return m_limiter; }
  bool CheckEnabled() const { return m_checkEnabled; }

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnCtlColorStatic(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnTimer(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSignUp(WORD, WORD, HWND, bool&);
  LRESULT OnCheck(WORD, WORD, HWND, bool&);
  LRESULT OnCancel(WORD, WORD, HWND, bool&);
  void AfterCheck();

  SignUpDialog& m_dialog;
  AccountCheckLimiter m_limiter;
  bool m_checkEnabled = true;
  std::wstring m_refusedName;
};

class SignUpResultPane : public winkit::Dialog {
 public:
  explicit SignUpResultPane(SignUpDialog& dialog) : m_dialog(dialog) {}
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void Fill(const SignUpRecord& record);

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnShowPassword(WORD, WORD, HWND, bool&);
  LRESULT OnHidePassword(WORD, WORD, HWND, bool&);
  LRESULT OnEnd(WORD, WORD, HWND, bool&);

  SignUpDialog& m_dialog;
  wchar_t m_passwordCharacter = L'*';
};

class SignUpDialog : public winkit::Dialog {
 public:
  explicit SignUpDialog(AccountHost& host) : m_host(host) {}
  ~SignUpDialog() override { m_record.Wipe(); }
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  AccountHost& Host() { return m_host; }
  SignUpRecord& Record() { return m_record; }
  bool Busy() const { return m_busy; }
  void SetBusy(bool busy);
  // The form's sign-up request (button 2004, or OK while the form shows).
  void SignUp();
  // Ends with IDOK or IDCANCEL unless a request is outstanding.
  void End(INT_PTR result);
  SignUpFormPane* Form() { return m_form.get(); }
  SignUpResultPane* Result() { return m_result.get(); }

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnOk(WORD, WORD, HWND, bool&);
  LRESULT OnCancel(WORD, WORD, HWND, bool&);

  AccountHost& m_host;
  SignUpRecord m_record;
  bool m_busy = false;
  bool m_resultShown = false;
  std::unique_ptr<SignUpFormPane> m_form;
  std::unique_ptr<SignUpResultPane> m_result;
};

// The sign-in page's sign-up button: the daily quota test, the dialog; on
// IDOK the new name and password and the sign-up counted. True on IDOK.
bool RunSignUp(AccountHost& host, HWND owner, std::wstring& userName, std::wstring& password);

}  // namespace tovemo
