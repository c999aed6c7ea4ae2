/*
 * Registers a new account through a modal dialog that lays two child panes over each other.
 * RunSignUp is the way in: it tests the daily quota, runs the dialog and hands back the new name
 * and password. The form pane checks the fields and passes its buttons on to the dialog, which
 * owns the record and the busy flag that both requests share. Each request is sent through the
 * node, waited for with the busy flag set, and only then is its status read. When a sign-up
 * succeeds, the result pane replaces the form and shows the same record.
 */
#include "sign_up_dialog.h"

#include <commctrl.h>
#include <stdio.h>

#include <new>

#include "account_host.h"
#include "account_rules.h"
#include "country_list.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/errors.h"
#include "settings.h"
#include "shell_messages.h"
#include "sign_up_quota.h"
#include "skinpak/account_ids.h"
#include "skinpak/resource_ids.h"
#include "status_texts.h"
#include "string_helpers.h"
#include "ui_palette.h"
#include "winkit/com_ptr.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"
#include "winkit/window.h"

namespace tovemo {

namespace {

constexpr size_t kFieldLimit = 1024;
constexpr UINT_PTR kCheckTimer = 1001;
// Both requests preset their status to this, so when the node's getter fails and leaves the value
// alone, the user gets the general error text and not a success.
constexpr long kStatusError = 99;
constexpr long kStatusBadUser = 4;
constexpr int kInfoColour = 31;
constexpr int kErrorColour = 33;

std::wstring Text(HWND dialog, int id) { return winkit::WindowText(GetDlgItem(dialog, id)); }

// The control's text trimmed, written back when trimming changed it.
std::wstring TrimmedField(HWND dialog, int id) {
  std::wstring text = Text(dialog, id);
  std::wstring trimmed = TrimText(text);
  if (trimmed != text) SetDlgItemTextW(dialog, id, trimmed.c_str());
  return trimmed;
}

void ErrorBox(HWND owner, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), winkit::LoadResourceString(IDS_PROGRAM_TITLE).c_str(), MB_ICONERROR);
}

// Keeps each row's table index as item data, because a sorting combo box may put the text at
// another position: row 5 can land at position 0, and ChosenRow still finds row 5.
void FillList(HWND list, const CodeAndName* rows, size_t count) {
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < count; ++i) {
    LRESULT index = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i].name));
    if (index >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(i));
  }
  SendMessageW(list, CB_SETCURSEL, 0, 0);
}

// The chosen row of a list filled by FillList.
bool ChosenRow(HWND list, const CodeAndName* rows, size_t count, std::wstring& code, std::wstring& name) {
  LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return false;
  LRESULT row = SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  // CB_GETITEMDATA answers CB_ERR, which is -1, on failure; the range test keeps such a value from
  // indexing the table.
  if (row < 0 || static_cast<size_t>(row) >= count) return false;
  code = rows[row].code;
  name = rows[row].name;
  return true;
}

}  // namespace

// Only the password goes through WipeText; the other fields named here are just emptied. The
// dialog's destructor calls this, so the name and password must be copied while the dialog exists,
// as RunSignUp does.
void SignUpRecord::Wipe() {
  WipeText(password);
  userName.clear();
  emailAddress.clear();
  fullName.clear();
}

// ---- Form pane --------------------------------------------------------------

bool SignUpFormPane::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
  // The pane is the parent of its buttons, so their WM_COMMAND arrives here and not at the dialog;
  // IDOK and IDCANCEL therefore need rows that pass them on.
  static const winkit::MessageEntry<SignUpFormPane> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &SignUpFormPane::OnInitDialog),
      winkit::OnMessage(WM_CTLCOLORSTATIC, &SignUpFormPane::OnCtlColorStatic),
      winkit::OnMessage(WM_TIMER, &SignUpFormPane::OnTimer),
      winkit::OnCommand(IDC_SIGN_UP_SEND, BN_CLICKED, &SignUpFormPane::OnSignUp),
      winkit::OnCommand(IDOK, &SignUpFormPane::OnSignUp),
      winkit::OnCommand(IDC_CHECK_NAME, BN_CLICKED, &SignUpFormPane::OnCheck),
      winkit::OnCommand(IDCANCEL, &SignUpFormPane::OnCancel),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT SignUpFormPane::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  FillList(GetDlgItem(m_hwnd, IDC_COUNTRY), kCountries, kCountryCount);
  FillList(GetDlgItem(m_hwnd, IDC_GENDER), kGenders, kGenderCount);
  HWND picker = GetDlgItem(m_hwnd, IDC_BIRTHDAY);
  SYSTEMTIME start = {};
  start.wYear = 1980;
  start.wMonth = 1;
  start.wDay = 1;
  DateTime_SetSystemtime(picker, GDT_VALID, &start);
  // GDT_NONE clears the picker's tick box after the start date has been set, so ReadInto leaves
  // the birthday empty until the user ticks one. It works only with a picker that has the
  // DTS_SHOWNONE style.
  DateTime_SetSystemtime(picker, GDT_NONE, &start);
  const SignUpRecord& record = m_dialog.Record();
  if (!winkit::SetDialogText(m_hwnd, IDC_USER_NAME, record.userName) ||
      !winkit::SetDialogText(m_hwnd, IDC_PASSWORD, record.password) ||
      !winkit::SetDialogText(m_hwnd, IDC_EMAIL, record.emailAddress) ||
      !winkit::SetDialogText(m_hwnd, IDC_FULL_NAME, record.fullName)) {
    MessageBeep(static_cast<UINT>(-1));
    SetFocus(GetDlgItem(m_hwnd, IDC_USER_NAME));
  }
  ShowError(std::wstring());
  ShowInfo(std::wstring());
  ShowWindow(GetDlgItem(m_hwnd, IDC_BUSY_BAR), SW_HIDE);
  return TRUE;
}

// Colours the info line, the error line and statics whose whole text is an asterisk; other
// controls are left to the default handling through `handled`.
LRESULT SignUpFormPane::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
  HWND control = reinterpret_cast<HWND>(lParam);
  int id = GetDlgCtrlID(control);
  int colour = -1;
  if (id == IDC_INFO_LINE) {
    colour = kInfoColour;
  } else if (id == IDC_ERROR_LINE || winkit::WindowText(control) == L"*") {
    colour = kErrorColour;
  }
  if (colour < 0) {
    handled = false;
    return 0;
  }
  HDC dc = reinterpret_cast<HDC>(wParam);
  SetTextColor(dc, m_dialog.Host().Palette().Colour(colour));
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT SignUpFormPane::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam != kCheckTimer) {
    handled = false;
    return 0;
  }
  // A window timer repeats until it is killed, so this makes the pause a single one.
  KillTimer(m_hwnd, kCheckTimer);
  m_checkEnabled = true;
  // While a request is out only the flag changes; SetBusy(false) reads it later and enables the
  // button then.
  if (!m_dialog.Busy()) EnableWindow(GetDlgItem(m_hwnd, IDC_CHECK_NAME), TRUE);
  return 0;
}

LRESULT SignUpFormPane::OnSignUp(WORD, WORD, HWND, bool&) {
  m_dialog.SignUp();
  return 0;
}

LRESULT SignUpFormPane::OnCheck(WORD, WORD, HWND, bool&) {
  CheckName();
  return 0;
}

LRESULT SignUpFormPane::OnCancel(WORD, WORD, HWND, bool&) {
  m_dialog.End(IDCANCEL);
  return 0;
}

// A new error clears the info line, but clearing the error leaves the info line alone, and
// ShowInfo does not touch the error line. A caller with good news clears the error first, as
// CheckName does.
void SignUpFormPane::ShowError(const std::wstring& text) {
  HWND line = GetDlgItem(m_hwnd, IDC_ERROR_LINE);
  SetWindowTextW(line, text.c_str());
  ShowWindow(line, text.empty() ? SW_HIDE : SW_SHOWNA);
  if (!text.empty()) ShowInfo(std::wstring());
}

void SignUpFormPane::ShowInfo(const std::wstring& text) {
  HWND line = GetDlgItem(m_hwnd, IDC_INFO_LINE);
  SetWindowTextW(line, text.c_str());
  ShowWindow(line, text.empty() ? SW_HIDE : SW_SHOWNA);
}

// Tests the rules first, then the name refused by the last answer. After "maple" was refused,
// "Maple" fails here without a request; once another name gets an answer other than 4, the memory
// is cleared and "maple" can be sent again.
bool SignUpFormPane::ValidateName() {
  std::wstring name = TrimmedField(m_hwnd, IDC_USER_NAME);
  std::wstring message;
  bool valid = ValidateUserName(name, message);
  if (valid && !m_refusedName.empty() && SameTextIgnoringCase(name, m_refusedName)) {
    message = FormatResource(IDS_OPERATION_NAME_TAKEN, name);
    valid = false;
  }
  if (!valid) {
    ShowError(message);
    SetFocus(GetDlgItem(m_hwnd, IDC_USER_NAME));
  }
  return valid;
}

// Stops at the first fault in form order; `failed` holds the control to focus, 0 while all is
// well. Full name, country, gender and birthday are taken as they are.
bool SignUpFormPane::ValidateForm() {
  if (!ValidateName()) return false;
  std::wstring message;
  std::wstring password = Text(m_hwnd, IDC_PASSWORD);
  std::wstring again = Text(m_hwnd, IDC_PASSWORD_AGAIN);
  int failed = 0;
  if (!ValidatePassword(password, message)) {
    failed = IDC_PASSWORD;
  } else if (again != password) {
    message = winkit::LoadResourceString(IDS_PASSWORDS_DIFFER);
    failed = IDC_PASSWORD_AGAIN;
  }
  // Both copies are wiped whether the test passed or not; from here on only `failed` and `message`
  // are needed.
  WipeText(password);
  WipeText(again);
  if (!failed) {
    std::wstring email = TrimmedField(m_hwnd, IDC_EMAIL);
    if (email.empty()) {
      message = winkit::LoadResourceString(IDS_EMAIL_EMPTY);
      failed = IDC_EMAIL;
    } else if (!ValidateEmailAddress(email)) {
      message = winkit::LoadResourceString(IDS_EMAIL_INVALID);
      failed = IDC_EMAIL;
    } else if (!SameTextIgnoringCase(TrimmedField(m_hwnd, IDC_EMAIL_AGAIN), email)) {
      message = winkit::LoadResourceString(IDS_EMAILS_DIFFER);
      failed = IDC_EMAIL_AGAIN;
    }
  }
  if (failed) {
    ShowError(message);
    SetFocus(GetDlgItem(m_hwnd, failed));
    return false;
  }
  ShowError(std::wstring());
  return true;
}

void SignUpFormPane::ReadInto(SignUpRecord& record) {
  record.userName = TrimmedField(m_hwnd, IDC_USER_NAME);
  // A second attempt finds the earlier password still in the record; it is wiped before the string
  // takes the new one.
  WipeText(record.password);
  winkit::GetDialogText(m_hwnd, IDC_PASSWORD, record.password, kFieldLimit);
  record.emailAddress = TrimmedField(m_hwnd, IDC_EMAIL);
  record.fullName = Text(m_hwnd, IDC_FULL_NAME);
  // ChosenRow writes nothing when it fails, so without this an earlier choice would remain.
  record.countryCode.clear();
  record.countryName.clear();
  record.genderCode.clear();
  record.genderName.clear();
  ChosenRow(GetDlgItem(m_hwnd, IDC_COUNTRY), kCountries, kCountryCount, record.countryCode, record.countryName);
  ChosenRow(GetDlgItem(m_hwnd, IDC_GENDER), kGenders, kGenderCount, record.genderCode, record.genderName);
  record.birthday.clear();
  SYSTEMTIME date = {};
  if (DateTime_GetSystemtime(GetDlgItem(m_hwnd, IDC_BIRTHDAY), &date) == GDT_VALID) {
    wchar_t text[32];
    // Month and day are padded to two digits: 5 January 1980 becomes 1980-01-05.
    swprintf(text, 32, L"%4d-%02d-%02d", date.wYear, date.wMonth, date.wDay);
    record.birthday = text;
  }
}

void SignUpFormPane::SetBusy(bool busy) {
  HWND bar = GetDlgItem(m_hwnd, IDC_BUSY_BAR);
  EnableWindow(GetDlgItem(m_hwnd, IDC_SIGN_UP_SEND), !busy);
  EnableWindow(GetDlgItem(m_hwnd, IDCANCEL), !busy);
  // The check button has two locks: it comes back only when no request runs and the limiter's
  // pause is over.
  EnableWindow(GetDlgItem(m_hwnd, IDC_CHECK_NAME), !busy && m_checkEnabled);
  LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
  if (busy) {
    // The marquee message needs a bar with PBS_MARQUEE, so the style goes on before the start and
    // comes off after the stop.
    SetWindowLongPtrW(bar, GWL_STYLE, style | PBS_MARQUEE);
    SendMessageW(bar, PBM_SETMARQUEE, TRUE, 0);
    ShowWindow(bar, SW_SHOWNA);
  } else {
    ShowWindow(bar, SW_HIDE);
    SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
    SetWindowLongPtrW(bar, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
  }
}

// The verdict is tied to record.userName, the text that was sent; the field is not read again
// after the wait.
void SignUpFormPane::CheckName() {
  if (m_dialog.Busy()) return;
  if (!ValidateName()) {
    MessageBeep(static_cast<UINT>(-1));
    return;
  }
  SignUpRecord& record = m_dialog.Record();
  record.userName = TrimmedField(m_hwnd, IDC_USER_NAME);
  INodeDispatch* node = m_dialog.Host().Node();
  if (!node) return;
  winkit::ComPtr<INodeDispatch> hold(node);
  winkit::ComPtr<INodeAccountCheckInfoDispatch> check;
  HRESULT hr = UICreateNodeAccountCheckInfo(check.Receive());
  if (SUCCEEDED(hr)) {
    winkit::Bstr name = NewBstr(record.userName);
    hr = check->put_Username(name.Get());
  }
  if (SUCCEEDED(hr)) hr = node->CheckAccount(check.Get());
  // A request that could not be sent returns before AfterCheck and so is not reported to the
  // limiter; one that was waited for is reported whatever its outcome.
  if (FAILED(hr)) {
    ErrorBox(m_dialog.Handle(), winkit::LoadResourceString(IDS_CHECK_NOT_SENT));
    return;
  }
  m_dialog.SetBusy(true);
  node->WaitForAccountCheckStatus();
  m_dialog.SetBusy(false);
  AfterCheck();

  NodeOperationStatusEnum status = static_cast<NodeOperationStatusEnum>(kStatusError);
  node->get_AccountCheckStatus(&status);
  m_refusedName = status == kStatusBadUser ? record.userName : std::wstring();
  if (status == 0) {
    ShowError(std::wstring());
    ShowInfo(FormatResource(IDS_NAME_IS_FREE, record.userName));
    MessageBeep(MB_ICONASTERISK);
    return;
  }
  std::wstring message;
  if (status == kStatusError) {
    message = winkit::LoadResourceString(IDS_CHECK_ERROR);
  } else {
    GetOperationStatusText(status, record.userName, message);
  }
  // Statuses 1 and 2 get a message box; the rest, such as a refused name, go to the error line
  // inside the form.
  if (status == 1 || status == 2) {
    ErrorBox(m_dialog.Handle(), message);
  } else {
    ShowError(message);
    MessageBeep(static_cast<UINT>(-1));
  }
  SetFocus(GetDlgItem(m_hwnd, IDC_USER_NAME));
}

// Consult decides whether another check may follow at once. If not, the button goes off and the
// timer gives it back after `delay` milliseconds: with 5000, after about five seconds.
void SignUpFormPane::AfterCheck() {
  DWORD delay = 0;
  bool allowed = m_limiter.Consult(GetTickCount(), delay);
  m_checkEnabled = allowed;
  EnableWindow(GetDlgItem(m_hwnd, IDC_CHECK_NAME), allowed);
  if (!allowed) SetTimer(m_hwnd, kCheckTimer, delay, nullptr);
}

// ---- Result pane ------------------------------------------------------------

bool SignUpResultPane::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT& result) {
  static const winkit::MessageEntry<SignUpResultPane> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &SignUpResultPane::OnInitDialog),
      winkit::OnCommand(IDC_SHOW_PASSWORD, BN_CLICKED, &SignUpResultPane::OnShowPassword),
      winkit::OnCommand(IDC_HIDE_PASSWORD, BN_CLICKED, &SignUpResultPane::OnHidePassword),
      winkit::OnCommand(IDOK, &SignUpResultPane::OnEnd),
      winkit::OnCommand(IDCANCEL, &SignUpResultPane::OnEnd),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT SignUpResultPane::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  wchar_t character = static_cast<wchar_t>(SendDlgItemMessageW(m_hwnd, IDC_PASSWORD, EM_GETPASSWORDCHAR, 0, 0));
  // Keeps the mask the edit control was created with, so that OnHidePassword restores the same
  // one; on 0, meaning no mask, the asterisk default stays.
  if (character) m_passwordCharacter = character;
  ShowWindow(GetDlgItem(m_hwnd, IDC_HIDE_PASSWORD), SW_HIDE);
  Fill(m_dialog.Record());
  return TRUE;
}

// Shows the readable country and gender names, while the request carries the codes. It stops at
// the first field that cannot be set.
void SignUpResultPane::Fill(const SignUpRecord& record) {
  const struct {
    int id;
    const std::wstring* text;
  } fields[] = {
      {IDC_USER_NAME, &record.userName},   {IDC_PASSWORD, &record.password}, {IDC_EMAIL, &record.emailAddress},
      {IDC_FULL_NAME, &record.fullName},   {IDC_COUNTRY, &record.countryName},
      {IDC_GENDER, &record.genderName},    {IDC_BIRTHDAY, &record.birthday},
  };
  for (const auto& field : fields) {
    if (!winkit::SetDialogText(m_hwnd, field.id, *field.text)) return;
  }
}

LRESULT SignUpResultPane::OnShowPassword(WORD, WORD, HWND, bool&) {
  HWND edit = GetDlgItem(m_hwnd, IDC_PASSWORD);
  SendMessageW(edit, EM_SETPASSWORDCHAR, 0, 0);
  InvalidateRect(edit, nullptr, TRUE);
  ShowWindow(GetDlgItem(m_hwnd, IDC_SHOW_PASSWORD), SW_HIDE);
  ShowWindow(GetDlgItem(m_hwnd, IDC_HIDE_PASSWORD), SW_SHOW);
  return 0;
}

LRESULT SignUpResultPane::OnHidePassword(WORD, WORD, HWND, bool&) {
  HWND edit = GetDlgItem(m_hwnd, IDC_PASSWORD);
  SendMessageW(edit, EM_SETPASSWORDCHAR, m_passwordCharacter, 0);
  InvalidateRect(edit, nullptr, TRUE);
  ShowWindow(GetDlgItem(m_hwnd, IDC_HIDE_PASSWORD), SW_HIDE);
  ShowWindow(GetDlgItem(m_hwnd, IDC_SHOW_PASSWORD), SW_SHOW);
  return 0;
}

LRESULT SignUpResultPane::OnEnd(WORD, WORD id, HWND, bool&) {
  m_dialog.End(id == IDOK ? IDOK : IDCANCEL);
  return 0;
}

// ---- Dialog -----------------------------------------------------------------

bool SignUpDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<SignUpDialog> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &SignUpDialog::OnInitDialog),
      winkit::OnCommand(IDOK, &SignUpDialog::OnOk),
      winkit::OnCommand(IDCANCEL, &SignUpDialog::OnCancel),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// Creates both panes up front at the same corner with just the form visible, so that SignUp later
// only has to swap visibility.
LRESULT SignUpDialog::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  m_form.reset(new (std::nothrow) SignUpFormPane(*this));
  m_result.reset(new (std::nothrow) SignUpResultPane(*this));
  if (!m_form || !m_result || !m_form->Create(m_hwnd, IDD_SIGN_UP_FORM) ||
      !m_result->Create(m_hwnd, IDD_SIGN_UP_RESULT)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  SetWindowPos(m_form->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  SetWindowPos(m_result->Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(m_result->Handle(), SW_HIDE);
  ShowWindow(m_form->Handle(), SW_SHOW);
  winkit::CenterWindow(m_hwnd);
  SetFocus(GetDlgItem(m_form->Handle(), IDC_USER_NAME));
  // FALSE tells Windows that the focus has been set here; with TRUE it would move it to the
  // default control.
  return FALSE;
}

LRESULT SignUpDialog::OnOk(WORD, WORD, HWND, bool&) {
  if (m_busy) return 0;
  if (m_resultShown) {
    End(IDOK);
  } else {
    SignUp();
  }
  return 0;
}

LRESULT SignUpDialog::OnCancel(WORD, WORD, HWND, bool&) {
  End(IDCANCEL);
  return 0;
}

// Does nothing while a request is outstanding, so the window cannot be closed under a SignUp or
// CheckName that is still waiting.
void SignUpDialog::End(INT_PTR result) {
  if (m_busy) return;
  EndDialog(result);
}

// Calls come in pairs around a wait: End, OnOk, SignUp and CheckName all turn back while m_busy is
// set, so a missing SetBusy(false) would leave a dialog that cannot be closed.
void SignUpDialog::SetBusy(bool busy) {
  if (HWND app = m_host.ApplicationWindow()) {
    // The message carries 0 for busy and 1 for idle, the reverse of the parameter.
    if (::IsWindow(app)) SendMessageW(app, WM_OPERATIONBUSY, busy ? 0 : 1, 0);
  }
  if (m_form) m_form->SetBusy(busy);
  m_busy = busy;
}

void SignUpDialog::SignUp() {
  if (m_busy || m_resultShown || !m_form) return;
  if (!m_form->ValidateForm()) {
    MessageBeep(static_cast<UINT>(-1));
    return;
  }
  m_form->ReadInto(m_record);
  INodeDispatch* node = m_host.Node();
  if (!node) return;
  winkit::ComPtr<INodeDispatch> hold(node);
  winkit::ComPtr<INodeAccountInfoDispatch> account;
  if (FAILED(UICreateNodeAccountInfo(account.Receive()))) {
    ErrorBox(m_hwnd, winkit::LoadResourceString(IDS_SIGN_UP_NOT_SENT));
    return;
  }
  {
    // The inner block ends the life of these copies before the request is sent and waited for; the
    // password copy is marked kSecret.
    winkit::Bstr name = NewBstr(m_record.userName), password = NewBstr(m_record.password, winkit::Bstr::kSecret),
                 email = NewBstr(m_record.emailAddress), fullName = NewBstr(m_record.fullName),
                 country = NewBstr(m_record.countryCode), gender = NewBstr(m_record.genderCode),
                 birthday = NewBstr(m_record.birthday);
    account->put_Username(name.Get());
    account->put_password(password.Get());
    account->put_EmailAddress(email.Get());
    account->put_FullName(fullName.Get());
    account->put_CountryCode(country.Get());
    account->put_Gender(gender.Get());
    account->put_Birthday(birthday.Get());
  }
  if (FAILED(node->SignUp(account.Get()))) {
    ErrorBox(m_hwnd, winkit::LoadResourceString(IDS_SIGN_UP_NOT_SENT));
    return;
  }
  SetBusy(true);
  node->WaitForSignUpStatus();
  SetBusy(false);

  NodeOperationStatusEnum status = static_cast<NodeOperationStatusEnum>(kStatusError);
  node->get_SignUpStatus(&status);
  m_form->SetRefusedName(status == kStatusBadUser ? m_record.userName : std::wstring());
  if (status == 0) {
    m_host.AccountSettings().AddRecentUserName(m_record.userName, true);
    m_result->Fill(m_record);
    ShowWindow(m_form->Handle(), SW_HIDE);
    ShowWindow(m_result->Handle(), SW_SHOW);
    // From now on OK ends the dialog with IDOK, and SignUp turns back instead of registering a
    // second time.
    m_resultShown = true;
    SetFocus(GetDlgItem(m_result->Handle(), IDOK));
    return;
  }
  std::wstring message;
  if (status == kStatusError) {
    message = winkit::LoadResourceString(IDS_SIGN_UP_ERROR);
  } else {
    GetOperationStatusText(status, m_record.userName, message);
  }
  if (status == 1 || status == 2) {
    ErrorBox(m_hwnd, message);
  } else {
    m_form->ShowError(message);
    MessageBeep(static_cast<UINT>(-1));
  }
  if (status == kStatusBadUser) SetFocus(GetDlgItem(m_form->Handle(), IDC_USER_NAME));
}

// The two strings are written only when true is returned. The sign-up is counted only after IDOK,
// so a dialog that ends any other way leaves the quota as it was.
bool RunSignUp(AccountHost& host, HWND owner, std::wstring& userName, std::wstring& password) {
  if (!SignUpAllowedToday(host.Repository())) {
    ErrorBox(owner, winkit::LoadResourceString(IDS_SIGN_UP_QUOTA));
    return false;
  }
  SignUpDialog dialog(host);
  if (dialog.DoModal(winkit::ModalOwner(owner), IDD_SIGN_UP) != IDOK) return false;
  userName = dialog.Record().userName;
  // Copied while `dialog` still lives, since its destructor wipes the record; wiping this copy is
  // up to the caller.
  password = dialog.Record().password;
  CountCompletedSignUp(host.Repository());
  return true;
}

}  // namespace tovemo
