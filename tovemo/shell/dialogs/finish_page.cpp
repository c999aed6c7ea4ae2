/*
 * Runs a creation from a wizard's last page and closes the wizard once it has succeeded. Finish is
 * handled twice: the first press starts the operation and keeps the sheet open, and FinishTask
 * presses the button again after a success, which then lets the sheet close. In between, the
 * progress calls update label and bar, and Cancel only requests an end. m_finished tells the two
 * presses apart, and m_mayClose opens the way out when a cancelled operation goes on too long.
 */
#include "finish_page.h"

#include <commctrl.h>

#include "dialog_messages.h"
#include "kelaux/status.h"
#include "progress_bar.h"
#include "skinpak/resource_ids.h"
#include "winkit/message_map.h"
#include "winkit/window.h"

namespace tovemo {

namespace {
constexpr UINT_PTR kCloseTimer = 1;
}

FinishPage::FinishPage(ProgramHost& host, UINT templateId, UINT headerTitleId, OperationMaker maker)
    : PropertyPage(templateId, headerTitleId), ProgressSink(host), m_maker(std::move(maker)) {}

// Progress messages are offered to the sink first. OnTimer clears `handled` for timers that are
// not its own, so those go on down the map.
bool FinishPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<FinishPage> map[] = {
      winkit::Chain(&FinishPage::ProcessProgressMessage),
      winkit::OnMessage(WM_TIMER, &FinishPage::OnTimer),
      winkit::Chain(&FinishPage::ProcessPageNotification),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// Forgets an earlier success, so that Finish on a page entered again starts a new operation.
LRESULT FinishPage::OnSetActive() {
  m_finished = false;
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  return 0;
}

void FinishPage::ShowProgress(bool show) {
  ShowWindow(GetDlgItem(m_hwnd, IDC_PROGRESS_LABEL), show ? SW_SHOWNA : SW_HIDE);
  ShowWindow(Bar(), show ? SW_SHOWNA : SW_HIDE);
}

// TRUE keeps the wizard open, FALSE lets it close. TRUE is also the answer to a failure thrown
// inside.
LRESULT FinishPage::OnWizardFinish() {
  if (m_finished) return FALSE;
  return GuardedAnswer(m_hwnd, TRUE, [&]() -> LRESULT {
    kelcore::InterfacePtr<repos::IRepository> repository(Host().Repository());
    if (!repository) {
      ShowMessage(m_hwnd, IDS_NO_REPOSITORY, 0, MB_OK);
      return TRUE;
    }
    kelcore::InterfacePtr<IRepositoryOperation> operation = m_maker(repository.Get());
    m_mayClose = false;
    SetWizardButtons(PSWIZB_DISABLEDFINISH);
    Reset();
    ShowProgress(true);
    // The page is already switched to its running state here. If the start is refused, Failed
    // brings the buttons back and hides the progress again.
    if (!StartRepositoryOperation(repository.Get(), operation.Get())) Failed(false);
    return TRUE;  // the sheet stays until the operation has finished
  });
}

// TRUE keeps the wizard open. The first cancel of a running operation disables the button and
// starts the delay of 5000 ms, after which OnTimer may enable it again.
LRESULT FinishPage::OnQueryCancel() {
  if (!IsRunning()) return FALSE;
  // Closing leaves the operation to the repository (the page's destruction
  // stops listening to it); its album may still appear.
  if (m_mayClose) return FALSE;
  if (IsCancelRequested()) return TRUE;  // the close box while waiting
  EnableSheetButton(IDCANCEL, false);
  RequestCancel();
  SetTimer(m_hwnd, kCloseTimer, kCloseDelayMs, nullptr);
  return TRUE;
}

LRESULT FinishPage::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam != kCloseTimer) {
    handled = false;
    return 0;
  }
  // A window timer repeats until it is killed, and one tick is enough.
  KillTimer(m_hwnd, kCloseTimer);
  if (IsRunning()) {
    // Whether the creation still succeeds is unknown: no message and no
    // second Finish, only the way out.
    m_mayClose = true;
    EnableSheetButton(IDCANCEL, true);
  }
  return 0;
}

void FinishPage::Reset() {
  SetDlgItemTextW(m_hwnd, IDC_PROGRESS_LABEL, L"");
  ResetProgressBar(Bar());
}

void FinishPage::StartTask(int totalUnits) { StartProgressBar(Bar(), totalUnits); }

void FinishPage::AddProgress(int units) { SendMessageW(Bar(), PBM_DELTAPOS, static_cast<WPARAM>(units), 0); }

void FinishPage::LabelsChanged() {
  SetDlgItemTextW(m_hwnd, IDC_PROGRESS_LABEL, ProgressLabelText(TaskLabel(), StepLabel(), IDS_PLEASE_WAIT).c_str());
}

// The end of an operation, successful or not. The timer is stopped first, as there is nothing left
// to wait for.
void FinishPage::FinishTask() {
  KillTimer(m_hwnd, kCloseTimer);
  m_mayClose = false;
  SetDlgItemTextW(m_hwnd, IDC_PROGRESS_LABEL, L"");
  FillProgressBar(Bar());
  kelcore::InterfacePtr<IStatus> status = kelcore::InterfacePtr<IStatus>::Adopt(GetResultStatus());
  int32 success = 0, severity = 0;
  if (status && KEL_SUCCEEDED(status->IsSuccess(&success)) && success) {
    // Has to be set before the button is pressed, or OnWizardFinish would start a second creation.
    m_finished = true;
    PressButton(PSBTN_FINISH);
    return;
  }
  // A missing status, or one that cannot be queried, counts as a failure and not as a cancel, so
  // the user gets the message.
  bool cancelled = status && KEL_SUCCEEDED(status->GetSeverity(&severity)) && severity == 4;
  Failed(cancelled);
}

// Serves both a refused start and an unsuccessful end. m_finished stays false, so the next Finish
// tries again.
void FinishPage::Failed(bool cancelled) {
  if (!cancelled) ShowMessage(m_hwnd, IDS_CREATE_FAILED, 0, MB_OK);
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  EnableSheetButton(IDCANCEL, true);
  ShowProgress(false);
}

}  // namespace tovemo
