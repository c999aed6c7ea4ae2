/*
 * Runs the sign-in wizard page, from filling its fields to starting the sign-in on the node.
 * RunSignInSheet hands the page the last status and shows the sheet; OnInitDialog fills the
 * controls from the settings, and the edit handlers keep the Finish button and the error line up
 * to date. OnWizardFinish checks the input, stores it in the settings and passes name and password
 * to the node. The page's own password copy is wiped as soon as it has been handed on, so between
 * steps the password lives in the edit control.
 */
#include "sign_in_sheet.h"

#include <commctrl.h>

#include "account_host.h"
#include "account_rules.h"
#include "auto_start.h"
#include "service_address.h"
#include "settings.h"
#include "sign_up_dialog.h"
#include "skinpak/account_ids.h"
#include "skinpak/resource_ids.h"
#include "status_texts.h"
#include "string_helpers.h"
#include "ui_palette.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"
#include "winkit/window.h"

namespace tovemo {

namespace {

constexpr size_t kFieldLimit = 1024;
constexpr int kErrorColour = 33;

std::wstring ControlText(HWND dialog, int id) { return winkit::WindowText(GetDlgItem(dialog, id)); }

}  // namespace

SignInPage::SignInPage(AccountHost& host) : winkit::PropertyPage(IDD_SIGN_IN, IDS_SIGN_IN_HEADER), m_host(host) {}

SignInPage::~SignInPage() { WipeText(m_password); }

bool SignInPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<SignInPage> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &SignInPage::OnInitDialog),
      winkit::OnMessage(WM_CTLCOLORSTATIC, &SignInPage::OnCtlColorStatic),
      winkit::OnCommand(IDC_USER_NAME, CBN_SELCHANGE, &SignInPage::OnNameChosen),
      winkit::OnCommand(IDC_USER_NAME, CBN_EDITCHANGE, &SignInPage::OnFieldEdited),
      winkit::OnCommand(IDC_PASSWORD, EN_CHANGE, &SignInPage::OnFieldEdited),
      winkit::OnCommand(IDC_AUTO_SIGN_IN, BN_CLICKED, &SignInPage::OnAutoSignInClicked),
      winkit::OnCommand(IDC_SIGN_UP, BN_CLICKED, &SignInPage::OnSignUp),
      winkit::Chain(&SignInPage::ProcessPageNotification),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// Fills the page from the settings. The status text comes near the end because filling the fields
// and UpdateFinishButton both clear the error line.
LRESULT SignInPage::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  UrlLauncher launch = m_launch;
  HWND forgot = GetDlgItem(m_hwnd, IDC_FORGOT_LINK);
  // The launcher is captured by value, so the link does not depend on the page's member.
  m_forgotLink.Attach(forgot, m_host.Service().WebPage(L"/forgotpassword"), winkit::WindowText(forgot),
                      [launch](const std::wstring& target) { launch(target.c_str()); });

  Settings& settings = m_host.AccountSettings();
  m_userName = settings.m_username;
  m_password = settings.m_password;
  // The shortcut itself decides, not the saved setting. The setting is brought into line so that
  // OnWizardFinish can tell whether the user changed the box.
  m_startWithWindows = AutoStartShortcutExists();
  settings.m_auto_start = m_startWithWindows;
  m_autoSignIn = settings.m_auto_sign_in;
  m_savePassword = settings.m_save_password;
  HWND names = GetDlgItem(m_hwnd, IDC_USER_NAME);
  SendMessageW(names, CB_RESETCONTENT, 0, 0);
  for (const std::wstring& name : settings.RecentUserNames()) {
    SendMessageW(names, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }

  if (winkit::SetDialogText(m_hwnd, IDC_USER_NAME, m_userName) &&
      winkit::SetDialogText(m_hwnd, IDC_PASSWORD, m_password)) {
    winkit::SetChecked(m_hwnd, IDC_START_WITH_WINDOWS, m_startWithWindows);
    winkit::SetChecked(m_hwnd, IDC_AUTO_SIGN_IN, m_autoSignIn);
    winkit::SetChecked(m_hwnd, IDC_SAVE_PASSWORD, m_savePassword);
  }
  // The edit control has its copy now; OnWizardFinish reads the password from there again.
  WipeText(m_password);

  UpdateFinishButton();
  std::wstring status;
  GetSignInStatusText(m_lastStatus, status);
  ShowMessage(status);
  SetFinishText(winkit::LoadResourceString(IDS_SIGN_IN_FINISH).c_str());
  return TRUE;
}

// Colours only the error line; other static controls keep their default look.
LRESULT SignInPage::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IDC_ERROR_LINE) {
    handled = false;
    return 0;
  }
  HDC dc = reinterpret_cast<HDC>(wParam);
  SetTextColor(dc, m_host.Palette().Colour(kErrorColour));
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// CBN_SELCHANGE arrives before the combo box puts the choice into its edit field, so the name is
// read from the list and passed on to UpdateFinishButton.
LRESULT SignInPage::OnNameChosen(WORD, WORD, HWND control, bool&) {
  std::wstring chosen;
  LRESULT index = SendMessageW(control, CB_GETCURSEL, 0, 0);
  if (index != CB_ERR) {
    LRESULT length = SendMessageW(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length != CB_ERR) {
      // One extra character for the terminating null that CB_GETLBTEXT writes; it is cut off again
      // below.
      chosen.resize(static_cast<size_t>(length) + 1);
      SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&chosen[0]));
      chosen.resize(static_cast<size_t>(length));
    }
  }
  Settings& settings = m_host.AccountSettings();
  // The settings hold one password, which belongs to one name. Choosing any other recent name
  // empties the field.
  if (settings.m_save_password && SameTextIgnoringCase(chosen, settings.m_username)) {
    SetDlgItemTextW(m_hwnd, IDC_PASSWORD, settings.m_password.c_str());
  } else {
    SetDlgItemTextW(m_hwnd, IDC_PASSWORD, L"");
  }
  // Must come after the password is set: that change raises EN_CHANGE, and OnFieldEdited then
  // judges the button by the old name still in the edit field.
  UpdateFinishButton(&chosen);
  return 0;
}

LRESULT SignInPage::OnFieldEdited(WORD, WORD, HWND, bool&) {
  UpdateFinishButton();
  return 0;
}

LRESULT SignInPage::OnAutoSignInClicked(WORD, WORD, HWND, bool&) {
  // Signing in automatically needs the saved password.
  if (winkit::IsChecked(m_hwnd, IDC_AUTO_SIGN_IN)) winkit::SetChecked(m_hwnd, IDC_SAVE_PASSWORD, true);
  return 0;
}

LRESULT SignInPage::OnSignUp(WORD, WORD, HWND, bool&) {
  std::wstring name, password;
  if (RunSignUp(m_host, m_hwnd, name, password)) {
    SetDlgItemTextW(m_hwnd, IDC_USER_NAME, name.c_str());
    SetDlgItemTextW(m_hwnd, IDC_PASSWORD, password.c_str());
    UpdateFinishButton();
  }
  // Wiped whether the sign-up succeeded or not.
  WipeText(password);
  return 0;
}

// Finish needs a name that is not just blanks and a password of any length; the full rules wait
// until Finish is pressed. Each call also hides the previous error message. Without chosenName the
// name is read from the control.
void SignInPage::UpdateFinishButton(const std::wstring* chosenName) {
  ShowMessage(std::wstring());
  std::wstring name = chosenName ? *chosenName : ControlText(m_hwnd, IDC_USER_NAME);
  bool ready = !TrimText(name).empty() && GetWindowTextLengthW(GetDlgItem(m_hwnd, IDC_PASSWORD)) > 0;
  SetWizardButtons(ready ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH);
}

// SW_SHOWNA shows the line without activating it. An empty text hides it.
void SignInPage::ShowMessage(const std::wstring& text) {
  HWND line = GetDlgItem(m_hwnd, IDC_ERROR_LINE);
  SetWindowTextW(line, text.c_str());
  ShowWindow(line, text.empty() ? SW_HIDE : SW_SHOWNA);
}

// Trims the name and cuts the service's suffix, then writes the result back, so the user sees the
// name that will be used.
std::wstring SignInPage::ReadUserName() {
  std::wstring typed = ControlText(m_hwnd, IDC_USER_NAME);
  std::wstring name = CutServiceSuffix(TrimText(typed), m_host.Service().WebDomain());
  if (name != typed) SetDlgItemTextW(m_hwnd, IDC_USER_NAME, name.c_str());
  return name;
}

bool SignInPage::CheckUserName() {
  std::wstring name = ReadUserName();
  std::wstring message;
  bool valid = name.empty() ? false : ValidateUserName(name, message);
  // An empty name skips the rule check and gets its own request to enter one.
  if (name.empty()) message = winkit::LoadResourceString(IDS_ENTER_USER_NAME);
  if (valid) return true;
  ShowMessage(message);
  SetFocus(GetDlgItem(m_hwnd, IDC_USER_NAME));
  return false;
}

// The local copy is wiped before the result is looked at, so both ways out leave none behind.
// Success also clears an earlier message, including one from CheckUserName.
bool SignInPage::CheckPassword() {
  std::wstring password = ControlText(m_hwnd, IDC_PASSWORD);
  std::wstring message;
  bool valid = ValidatePassword(password, message);
  WipeText(password);
  if (!valid) {
    ShowMessage(message);
    SetFocus(GetDlgItem(m_hwnd, IDC_PASSWORD));
    return false;
  }
  ShowMessage(std::wstring());
  return true;
}

// Returning TRUE keeps the sheet open, FALSE lets it close. The name is checked first, so the user
// is shown one problem at a time.
LRESULT SignInPage::OnWizardFinish() {
  if (!CheckUserName() || !CheckPassword()) {
    MessageBeep(static_cast<UINT>(-1));
    return TRUE;
  }
  if (!winkit::GetDialogText(m_hwnd, IDC_PASSWORD, m_password, kFieldLimit)) return TRUE;
  m_userName = ReadUserName();
  m_startWithWindows = winkit::IsChecked(m_hwnd, IDC_START_WITH_WINDOWS);
  m_autoSignIn = winkit::IsChecked(m_hwnd, IDC_AUTO_SIGN_IN);
  m_savePassword = winkit::IsChecked(m_hwnd, IDC_SAVE_PASSWORD);

  Settings& settings = m_host.AccountSettings();
  settings.m_username = m_userName;
  settings.m_password = m_password;
  // The shortcut is touched only when the choice differs from what OnInitDialog found.
  if (m_startWithWindows != settings.m_auto_start) {
    settings.m_auto_start = m_startWithWindows;
    if (m_startWithWindows) {
      CreateAutoStartShortcut();
    } else {
      DeleteAutoStartShortcut();
    }
  }
  settings.m_auto_sign_in = m_autoSignIn;
  settings.m_save_password = m_savePassword;
  // Only the settings' copy goes; m_password is still needed for the node below. With no password
  // there, the net bar offers the sheet instead of a direct sign-in.
  if (!m_savePassword) WipeText(settings.m_password);
  settings.AddRecentUserName(m_userName, true);
  // Saved before the sign-in starts, so the entries are kept even if it fails.
  settings.Save();

  // Stays a failure when the host has no node, which leads to the message below.
  HRESULT hr = E_FAIL;
  if (INodeDispatch* node = m_host.Node()) {
    // The extra reference keeps the node alive through the calls, even if the host lets go of it
    // meanwhile.
    node->AddRef();
    try {
      winkit::Bstr name = NewBstr(m_userName);
      winkit::Bstr password = NewBstr(m_password, winkit::Bstr::kSecret);
      WipeText(m_password);
      hr = node->put_Username(name.Get());
      if (SUCCEEDED(hr)) hr = node->put_password(password.Get());
      // S_FALSE: the node is not offline and did not start a sign-in.
      if (SUCCEEDED(hr)) hr = node->SignIn();
    } catch (...) {
      // The reference is held by hand, so an exception must release it here before it goes on.
      node->Release();
      WipeText(m_password);
      throw;
    }
    node->Release();
  }
  WipeText(m_password);
  // S_FALSE counts as not started too. The sheet stays open, and pressing Finish again reads the
  // password anew from the control.
  if (hr != S_OK) {
    MessageBoxW(m_hwnd, winkit::LoadResourceString(IDS_SIGN_IN_NOT_STARTED).c_str(),
                winkit::LoadResourceString(IDS_PROGRAM_TITLE).c_str(), MB_ICONERROR);
    return TRUE;
  }
  return FALSE;
}

SignInSheet::SignInSheet() : winkit::SheetWindow(IDS_SIGN_IN_CAPTION) { SetWizard97(IDB_SIGN_IN_HEADER); }

void RunSignInSheet(AccountHost& host, HWND owner, long lastStatus) {
  SignInSheet sheet;
  SignInPage page(host);
  // Must be set before DoModal, because OnInitDialog turns it into the first message.
  page.SetLastSignInStatus(lastStatus);
  sheet.AddPage(&page);
  sheet.DoModal(owner);
}

}  // namespace tovemo
