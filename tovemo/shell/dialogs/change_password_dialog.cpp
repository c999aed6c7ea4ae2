/*
 * Checks the three password fields, sends the change through the node object and reports the
 * result. OnOk runs CheckFields and, when that passes, SendChange, which reads the fields again,
 * requires an online node and a user name, and waits between EnterBusy and LeaveBusy. m_busy makes
 * OK and Cancel do nothing during the wait. Status 0 stores the new password in the account
 * settings and closes the dialog; other statuses leave it open with a message.
 */
#include "change_password_dialog.h"

#include <commctrl.h>
#include <oleauto.h>

#include "dialog_messages.h"
#include "kelcore.h"
#include "kelhelpers/errors.h"
#include "palette_colours.h"
#include "ui_palette.h"
#include "settings.h"
#include "shell_messages.h"
#include "skinpak/resource_ids.h"
#include "status_texts.h"
#include "string_helpers.h"
#include "ui.h"
#include "winkit/com_ptr.h"
#include "winkit/dialog_values.h"
#include "winkit/message_map.h"

namespace tovemo {

namespace {

// A zero field in the result means the text passed. Lengths 5 to 24 are accepted: "abcd" gives the
// too-short message with the number 5, 25 characters the too-long one with 24.
PasswordFieldCheck CheckLength(int field, const std::wstring& text, UINT emptyId) {
  if (text.empty()) return {field, emptyId, 0};
  if (text.size() < ChangePasswordDialog::kMinLength)
    return {field, IDS_PASSWORD_TOO_SHORT, static_cast<int>(ChangePasswordDialog::kMinLength)};
  if (text.size() > ChangePasswordDialog::kMaxLength)
    return {field, IDS_PASSWORD_TOO_LONG, static_cast<int>(ChangePasswordDialog::kMaxLength)};
  return {};
}

// Preset before the status is read; if it is still there afterwards, the general failure text is
// shown.
constexpr int kStatusNotRead = 99;

}  // namespace

// Stops at the first problem, in field order. The repeated password needs no length check of its
// own, as it must equal one that has passed.
PasswordFieldCheck CheckPasswordFields(const std::wstring& oldPassword, const std::wstring& newPassword,
                                       const std::wstring& again) {
  PasswordFieldCheck check = CheckLength(IDC_OLD_PASSWORD, oldPassword, IDS_PASSWORD_CURRENT_EMPTY);
  if (check.field) return check;
  check = CheckLength(IDC_NEW_PASSWORD, newPassword, IDS_PASSWORD_NEW_EMPTY);
  if (check.field) return check;
  if (again != newPassword) return {IDC_NEW_PASSWORD_AGAIN, IDS_PASSWORDS_DIFFER, 0};
  return {};
}

ChangePasswordDialog::~ChangePasswordDialog() {
  WipeString(m_oldPassword);
  WipeString(m_newPassword);
}

INT_PTR ChangePasswordDialog::Run(HWND owner) { return DoModal(owner, IDD_CHANGE_PASSWORD); }

bool ChangePasswordDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT& result) {
  static const winkit::MessageEntry<ChangePasswordDialog> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &ChangePasswordDialog::OnInitDialog),
      winkit::OnMessage(WM_CTLCOLORSTATIC, &ChangePasswordDialog::OnColourStatic),
      winkit::OnCommand(IDOK, &ChangePasswordDialog::OnOk),
      winkit::OnCommand(IDCANCEL, &ChangePasswordDialog::OnCancel),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT ChangePasswordDialog::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  for (int id : {IDC_OLD_PASSWORD, IDC_NEW_PASSWORD, IDC_NEW_PASSWORD_AGAIN})
    SendDlgItemMessageW(m_hwnd, id, EM_SETLIMITTEXT, kMaxLength + 1, 0);
  if (!winkit::SetDialogText(m_hwnd, IDC_OLD_PASSWORD, m_oldPassword) ||
      !winkit::SetDialogText(m_hwnd, IDC_NEW_PASSWORD, m_newPassword)) {
    MessageBeep(static_cast<UINT>(-1));
    SetFocus(Item(IDC_OLD_PASSWORD));
  }
  winkit::CenterWindow(m_hwnd);
  return TRUE;
}

LRESULT ChangePasswordDialog::OnColourStatic(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (reinterpret_cast<HWND>(lParam) != Item(IDC_MESSAGE_LINE)) {
    handled = false;
    return 0;
  }
  HDC dc = reinterpret_cast<HDC>(wParam);
  SetTextColor(dc, m_host.Palette().Colour(kErrorTextColour));
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// An empty text hides the line; SW_SHOWNA shows it without activating it.
void ChangePasswordDialog::ShowLine(const std::wstring& text) {
  HWND line = Item(IDC_MESSAGE_LINE);
  SetWindowTextW(line, text.c_str());
  ShowWindow(line, text.empty() ? SW_HIDE : SW_SHOWNA);
}

bool ChangePasswordDialog::CheckFields() {
  std::wstring oldPassword = winkit::WindowText(Item(IDC_OLD_PASSWORD));
  std::wstring newPassword = winkit::WindowText(Item(IDC_NEW_PASSWORD));
  std::wstring again = winkit::WindowText(Item(IDC_NEW_PASSWORD_AGAIN));
  PasswordFieldCheck check = CheckPasswordFields(oldPassword, newPassword, again);
  // The copies are wiped before either outcome is shown; from here on only check is needed.
  WipeString(oldPassword);
  WipeString(newPassword);
  WipeString(again);
  if (!check.field) {
    ShowLine(L"");
    return true;
  }
  std::wstring text = winkit::LoadResourceString(check.messageId);
  // A nonzero number replaces the first %d, so a too-short entry shows 5; a string without %d is
  // shown unchanged.
  if (check.number) {
    size_t at = text.find(L"%d");
    if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(check.number));
  }
  ShowLine(text);
  SetFocus(Item(check.field));
  return false;
}

void ChangePasswordDialog::EnterBusy() {
  if (HWND application = m_host.ApplicationWindow()) SendMessageW(application, WM_OPERATIONBUSY, 0, 0);
  EnableWindow(Item(IDOK), FALSE);
  EnableWindow(Item(IDCANCEL), FALSE);
  HWND bar = Item(IDC_PROGRESS_BAR);
  // The marquee style has to be on the bar before PBM_SETMARQUEE can start the animation.
  SetWindowLongPtrW(bar, GWL_STYLE, GetWindowLongPtrW(bar, GWL_STYLE) | PBS_MARQUEE);
  ShowWindow(bar, SW_SHOWNA);
  SendMessageW(bar, PBM_SETMARQUEE, TRUE, 0);
  m_busy = true;
}

void ChangePasswordDialog::LeaveBusy() {
  // Makes a second call do nothing: SendChange calls this directly and BusyScope calls it again on
  // the way out.
  if (!m_busy) return;
  if (HWND application = m_host.ApplicationWindow()) SendMessageW(application, WM_OPERATIONBUSY, 1, 0);
  EnableWindow(Item(IDOK), TRUE);
  EnableWindow(Item(IDCANCEL), TRUE);
  HWND bar = Item(IDC_PROGRESS_BAR);
  ShowWindow(bar, SW_HIDE);
  SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
  SetWindowLongPtrW(bar, GWL_STYLE, GetWindowLongPtrW(bar, GWL_STYLE) & ~PBS_MARQUEE);
  m_busy = false;
}

LRESULT ChangePasswordDialog::OnOk(WORD, WORD, HWND, bool&) {
  if (m_busy) return 0;
  return GuardedAnswer(m_hwnd, 0, [&]() -> LRESULT {
    if (!CheckFields()) {
      MessageBeep(static_cast<UINT>(-1));
      return 0;
    }
    SendChange();
    return 0;
  });
}

void ChangePasswordDialog::SendChange() {
  // Wiped before being replaced, since an earlier attempt may have left values here.
  WipeString(m_oldPassword);
  WipeString(m_newPassword);
  m_oldPassword = winkit::WindowText(Item(IDC_OLD_PASSWORD));
  m_newPassword = winkit::WindowText(Item(IDC_NEW_PASSWORD));
  if (!m_host.Node()) return;
  winkit::ComPtr<INodeDispatch> node(m_host.Node());

  NodeStateEnum state = _NodeState_Offline;
  // A failed state query counts as offline.
  if (FAILED(node->get_State(&state)) || state != _NodeState_Online) {
    ShowMessage(m_hwnd, IDS_PASSWORD_SIGN_IN_FIRST, kProgramCaptionId, MB_OK | MB_ICONERROR);
    return;
  }
  BSTR name = nullptr;
  std::wstring userName;
  // The length comes from the BSTR itself, and SysFreeString below accepts null, so a failed call
  // needs no branch of its own.
  if (SUCCEEDED(node->get_Username(&name)) && name) userName.assign(name, SysStringLen(name));
  SysFreeString(name);
  if (userName.empty()) {
    ShowMessage(m_hwnd, IDS_PASSWORD_CHANGE_NOT_SENT, kProgramCaptionId, MB_OK | MB_ICONERROR);
    return;
  }
  {
    // The block ends before the wait, so these three strings are destroyed before it starts.
    winkit::Bstr user = NewBstr(userName, winkit::Bstr::kSecret),
                 oldPassword = NewBstr(m_oldPassword, winkit::Bstr::kSecret),
                 newPassword = NewBstr(m_newPassword, winkit::Bstr::kSecret);
    if (FAILED(node->ChangePassword(user.Get(), oldPassword.Get(), newPassword.Get()))) {
      ShowMessage(m_hwnd, IDS_PASSWORD_CHANGE_NOT_SENT, kProgramCaptionId, MB_OK | MB_ICONERROR);
      return;
    }
  }
  // Busy 0 and busy 1 come in pairs whatever happens in between.
  struct BusyScope {
    ChangePasswordDialog* dialog;
    ~BusyScope() { dialog->LeaveBusy(); }
  } busy{this};
  EnterBusy();
  node->WaitForChangePasswordStatus();
  // Called here, ahead of BusyScope, so the buttons are enabled again before a result is shown.
  LeaveBusy();

  NodeOperationStatusEnum status = static_cast<NodeOperationStatusEnum>(kStatusNotRead);
  node->get_ChangePasswordStatus(&status);
  WipeString(m_oldPassword);
  if (status == 0) {
    Settings& settings = m_host.AccountSettings();
    // The old saved value is wiped first; m_newPassword is wiped only after it has been copied.
    WipeString(settings.m_password);
    settings.m_password = m_newPassword;
    WipeString(m_newPassword);
    ShowMessage(m_hwnd, IDS_PASSWORD_CHANGED, IDS_PASSWORD_CHANGED_TITLE, MB_OK | MB_ICONINFORMATION);
    EndDialog(IDOK);
    return;
  }
  WipeString(m_newPassword);
  std::wstring text;
  if (status == kStatusNotRead)
    text = winkit::LoadResourceString(IDS_PASSWORD_CHANGE_FAILED);
  else
    GetOperationStatusText(status, userName, text);
  // Statuses 1 and 2 get a message box; the remaining failures, the preset 99 included, go to the
  // message line. For 5 the focus also returns to the old password.
  if (status == 1 || status == 2) {
    MessageBoxW(m_hwnd, text.c_str(), winkit::LoadResourceString(kProgramCaptionId).c_str(), MB_OK | MB_ICONERROR);
    return;
  }
  ShowLine(text);
  MessageBeep(static_cast<UINT>(-1));
  if (status == 5) SetFocus(Item(IDC_OLD_PASSWORD));
}

LRESULT ChangePasswordDialog::OnCancel(WORD, WORD, HWND, bool&) {
  if (!m_busy) EndDialog(IDCANCEL);
  return 0;
}

}  // namespace tovemo
