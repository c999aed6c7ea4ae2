#include "finish_page.h"

#include <commctrl.h>

#include "application_links.h"
#include "dialog_messages.h"
#include "kelaux/status.h"
#include "skinpak/resource_ids.h"
#include "winkit/message_map.h"
#include "winkit/window.h"

namespace tovemo {

namespace {
constexpr UINT_PTR kAbandonTimer = 1;
}

FinishPage::FinishPage(UINT templateId, UINT headerTitleId, OperationMaker maker)
    : PropertyPage(templateId, headerTitleId), m_maker(std::move(maker)) {}

bool FinishPage::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<FinishPage> map[] = {
      winkit::Chain(&FinishPage::ProcessProgressMessage),
      winkit::OnMessage(WM_TIMER, &FinishPage::OnTimer),
      winkit::Chain(&FinishPage::ProcessPageNotification),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT FinishPage::OnSetActive() {
  m_finished = false;
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  return 0;
}

void FinishPage::ShowProgress(bool show) {
  ShowWindow(GetDlgItem(m_hwnd, IDC_PROGRESS_LABEL), show ? SW_SHOWNA : SW_HIDE);
  ShowWindow(Bar(), show ? SW_SHOWNA : SW_HIDE);
}

LRESULT FinishPage::OnWizardFinish() {
  if (m_finished) return FALSE;
  return GuardedAnswer(m_hwnd, TRUE, [&]() -> LRESULT {
    KEL::ComPtr<repos::IRepository> repository = ApplicationLinks::Repository();
    if (!repository) {
      ShowMessage(m_hwnd, IDS_NO_REPOSITORY, 0, MB_OK);
      return TRUE;
    }
    KEL::ComPtr<IRepositoryOperation> operation = m_maker(repository.Get());
    SetWizardButtons(PSWIZB_DISABLEDFINISH);
    Reset();
    ShowProgress(true);
    if (!StartRepositoryOperation(repository.Get(), operation.Get())) Failed(false);
    return TRUE;  // the sheet stays until the operation has finished
  });
}

LRESULT FinishPage::OnQueryCancel() {
  if (!IsRunning()) return FALSE;
  EnableSheetButton(IDCANCEL, false);
  RequestCancel();
  SetTimer(m_hwnd, kAbandonTimer, kAbandonDelayMs, nullptr);
  return TRUE;
}

LRESULT FinishPage::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam != kAbandonTimer) {
    handled = false;
    return 0;
  }
  KillTimer(m_hwnd, kAbandonTimer);
  if (IsRunning()) {
    // The operation did not end after the cancel: stop waiting for it.
    AbandonOperation();
    SetDlgItemTextW(m_hwnd, IDC_PROGRESS_LABEL, L"");
    StopMarquee();
    Failed(false);
  }
  return 0;
}

void FinishPage::StopMarquee() {
  HWND bar = Bar();
  SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
  SetWindowLongPtrW(bar, GWL_STYLE, GetWindowLongPtrW(bar, GWL_STYLE) & ~PBS_MARQUEE);
}

void FinishPage::Reset() {
  SetDlgItemTextW(m_hwnd, IDC_PROGRESS_LABEL, L"");
  StopMarquee();
  SendMessageW(Bar(), PBM_SETRANGE32, 0, 0);
  SendMessageW(Bar(), PBM_SETPOS, 0, 0);
}

void FinishPage::StartTask(int totalUnits) {
  HWND bar = Bar();
  if (totalUnits > 0) {
    StopMarquee();
    SendMessageW(bar, PBM_SETRANGE32, 0, totalUnits);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
  } else {
    SendMessageW(bar, PBM_SETRANGE32, 0, 0);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
    SetWindowLongPtrW(bar, GWL_STYLE, GetWindowLongPtrW(bar, GWL_STYLE) | PBS_MARQUEE);
    SendMessageW(bar, PBM_SETMARQUEE, TRUE, 0);
  }
}

void FinishPage::AddProgress(int units) { SendMessageW(Bar(), PBM_DELTAPOS, static_cast<WPARAM>(units), 0); }

void FinishPage::LabelsChanged() {
  std::wstring text = TaskLabel();
  if (!StepLabel().empty()) {
    if (!text.empty()) text += L": ";
    text += StepLabel();
  }
  if (text.empty()) text = winkit::LoadResourceString(IDS_PLEASE_WAIT);
  SetDlgItemTextW(m_hwnd, IDC_PROGRESS_LABEL, text.c_str());
}

void FinishPage::FinishTask() {
  KillTimer(m_hwnd, kAbandonTimer);
  SetDlgItemTextW(m_hwnd, IDC_PROGRESS_LABEL, L"");
  HWND bar = Bar();
  if (GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE) {
    StopMarquee();
    SendMessageW(bar, PBM_SETRANGE32, 0, 1);
    SendMessageW(bar, PBM_SETPOS, 1, 0);
  } else {
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0)), 0);
  }
  KEL::ComPtr<IStatus> status = KEL::ComPtr<IStatus>::Adopt(GetResultStatus());
  int32 success = 0, severity = 0;
  if (status && KEL_SUCCEEDED(status->IsSuccess(&success)) && success) {
    m_finished = true;
    PressButton(PSBTN_FINISH);
    return;
  }
  bool cancelled = status && KEL_SUCCEEDED(status->GetSeverity(&severity)) && severity == 4;
  Failed(cancelled);
}

void FinishPage::Failed(bool cancelled) {
  if (!cancelled) ShowMessage(m_hwnd, IDS_CREATE_FAILED, 0, MB_OK);
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  EnableSheetButton(IDCANCEL, true);
  ShowProgress(false);
}

}  // namespace tovemo
