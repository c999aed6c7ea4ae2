/*
 * Asks the user, in a modal dialog, how start-up should go on, and hands the answer to the data
 * service. Radio position 0 quits and position n stands for the service's action n - 1. A click
 * sends the action at once, so that the service can say whether its option applies to it. OK reads
 * the controls again and sends the action and then the option. A failure there is kept in
 * m_failure while the dialog ends, and Run throws it afterwards.
 */
#include "startup_choice_dialog.h"

#include "db/data_service.h"
#include "kelhelpers/errors.h"
#include "skinpak/resource_ids.h"
#include "winkit/message_map.h"

namespace tovemo {
namespace {

// Ends the dialog when SetAction or SetOption fails on OK; never a choice.
constexpr INT_PTR kFailed = 3;

}  // namespace

StartupChoiceDialog::StartupChoiceDialog(db::IDataService* service) : m_service(service) {
  if (!m_service) KEL::ThrowComError(KEL_E_POINTER);
  m_service->AddRef();
}

StartupChoiceDialog::~StartupChoiceDialog() { m_service->Release(); }

int StartupChoiceDialog::Run(HWND owner) {
  m_failure = 0;
  INT_PTR result = DoModal(owner, IDD_STARTUP_CHOICE);
  if (result == -1 || result == 0) {
    // No template (or no dialog at all): the user was never asked.
    DWORD error = GetLastError();
    // The last error can be 0 here, so KEL_E_FAIL stands in and the call still throws.
    KEL::ThrowComError(error ? HRESULT_FROM_WIN32(error) : KEL_E_FAIL);
  }
  if (result == kFailed) KEL::ThrowComError(m_failure);
  return result == kChoiceMade ? kChoiceMade : kChoiceQuit;
}

bool StartupChoiceDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                               LRESULT& result) {
  static const winkit::MessageEntry<StartupChoiceDialog> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &StartupChoiceDialog::OnInitDialog).Failing(TRUE),
      winkit::OnCommandRange(IDC_STARTUP_STATE, IDC_STARTUP_ACTION3, BN_CLICKED, &StartupChoiceDialog::OnRadio),
      winkit::OnCommand(IDOK, &StartupChoiceDialog::OnOk),
      winkit::OnCommand(IDCANCEL, &StartupChoiceDialog::OnCancel),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT StartupChoiceDialog::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  int32 state = 0;
  if (KEL_FAILED(m_service->GetState(&state))) state = 0;
  // The four state texts must have consecutive string ids: state 2 loads IDS_STARTUP_STATE0 + 2.
  // Other values leave the text empty.
  if (state >= 0 && state <= 3) {
    SetDlgItemTextW(m_hwnd, IDC_STARTUP_STATE, winkit::LoadResourceString(IDS_STARTUP_STATE0 + state).c_str());
  } else {
    SetDlgItemTextW(m_hwnd, IDC_STARTUP_STATE, L"");
  }

  bool offered[4] = {};
  uint32 count = 0;
  int32* actions = nullptr;
  if (KEL_SUCCEEDED(m_service->GetAvailableActions(&count, &actions)) && actions) {
    for (uint32 i = 0; i < count; ++i) {
      // The service's numbers index a four-element array, so values outside 0 to 3 are skipped;
      // duplicates do no harm.
      if (actions[i] >= 0 && actions[i] < 4) offered[actions[i]] = true;
    }
  }
  KEL_Free(actions);
  for (int i = 0; i < 4; ++i) EnableWindow(Item(IDC_STARTUP_ACTION0 + i), offered[i]);

  CheckRadioButton(m_hwnd, IDC_STARTUP_STATE, IDC_STARTUP_ACTION3, IDC_STARTUP_STATE);
  CheckDlgButton(m_hwnd, IDC_STARTUP_OPTION, BST_UNCHECKED);
  // CheckRadioButton sends no BN_CLICKED, so OnRadio does not run and the position and option are
  // set up by hand.
  m_position = 0;
  UpdateOption();
  winkit::CenterWindow(m_hwnd);
  return TRUE;
}

int StartupChoiceDialog::Position() const {
  // The group from the first option up to the next window that starts a
  // group; each radio button is one position.
  int position = 0;
  for (HWND child = Item(IDC_STARTUP_STATE); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child != Item(IDC_STARTUP_STATE) && (GetWindowLongPtrW(child, GWL_STYLE) & WS_GROUP)) break;
    // Disabled buttons are counted too, which keeps positions in step with action numbers: with
    // the third button checked the result is 2, meaning action 1.
    if (!(SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED) return position;
    ++position;
  }
  return 0;
}

void StartupChoiceDialog::UpdateOption() {
  int32 available = 0;
  // Position 0 has no action, so the service is not asked and the option is disabled.
  bool enable = m_position > 0 && KEL_SUCCEEDED(m_service->GetOptionAvailable(&available)) && available != 0;
  EnableWindow(Item(IDC_STARTUP_OPTION), enable);
}

LRESULT StartupChoiceDialog::OnRadio(WORD, WORD, HWND, bool&) {
  m_position = Position();
  // A failure is not reported at this point; OK sends the action again and checks the result.
  if (m_position > 0) m_service->SetAction(m_position - 1);
  UpdateOption();
  return 0;
}

LRESULT StartupChoiceDialog::OnOk(WORD, WORD, HWND, bool&) {
  try {
    Choose();
  } catch (...) {
    // An exception must not unwind through the system's dialog code, so it is turned into a code
    // for Run to throw.
    m_failure = KEL::ResultFromException();
    EndDialog(kFailed);
  }
  return 0;
}

void StartupChoiceDialog::Choose() {
  m_position = Position();
  if (m_position == 0) {
    EndDialog(kChoiceQuit);
    return;
  }
  const bool option = IsDlgButtonChecked(m_hwnd, IDC_STARTUP_OPTION) == BST_CHECKED;
  qvresult rv = m_service->SetAction(m_position - 1);
  // The option is sent only once the action has been accepted; either failure ends the dialog with
  // kFailed.
  if (KEL_SUCCEEDED(rv)) rv = m_service->SetOption(option ? 1 : 0);
  if (KEL_FAILED(rv)) {
    m_failure = rv;
    EndDialog(kFailed);
    return;
  }
  EndDialog(kChoiceMade);
}

LRESULT StartupChoiceDialog::OnCancel(WORD, WORD, HWND, bool&) {
  EndDialog(kChoiceQuit);
  return 0;
}

}  // namespace tovemo
