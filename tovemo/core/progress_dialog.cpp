/*
 * Runs one operation behind a modal dialog. SetOperation stores the work, Run enters the modal
 * loop, and the first timer tick hands the work to the ProgressSink base. Progress comes back as
 * window messages, which ProcessProgressMessage turns into calls of StartTask, AddProgress,
 * LabelsChanged and FinishTask. Close ends the dialog once, guarded by m_closed, whether the
 * finish or a failed start leads there. The flags m_starting and m_reportPending hold back the
 * error box while the start is still on the stack.
 */
#include "progress_dialog.h"

#include <commctrl.h>

#include "framework_glue.h"
#include "progress_bar.h"
#include "skinpak/resource_ids.h"
#include "status_text.h"
#include "winkit/message_map.h"
#include "winkit/window.h"
#include "kelhelpers/boundary.h"

namespace tovemo {
namespace {

constexpr UINT kWaitText = IDS_PLEASE_WAIT;

}  // namespace

// Call this before each Run: StartOperation and Close both drop the two references. The operation
// is held as a plain qvIBase, and StartOperation asks it for the interface that `kind` needs.
void ProgressDialog::SetOperation(qvIBase* operation, int kind, repos::IRepository* target) {
  m_operation = kelcore::InterfacePtr<qvIBase>(operation);
  m_kind = kind;
  m_target = kelcore::InterfacePtr<repos::IRepository>(target);
}

INT_PTR ProgressDialog::Run(HWND parent) {
  // Cleared so that the same object can be run again after an earlier Close.
  m_closed = false;
  return DoModal(parent, kTemplateId);
}

INT_PTR ProgressDialog::RunRepositoryOperation(repos::IRepository* repository, IRepositoryOperation* operation,
                                               HWND parent) {
  // 0 means no dialog was shown, which sets it apart from Run's 1 and -1.
  if (!repository || !operation) return 0;
  SetOperation(operation, kRepository, repository);
  return Run(parent);
}

bool ProgressDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<ProgressDialog> map[] = {
      winkit::Chain(&ProgressDialog::ProcessProgressMessage),
      winkit::OnMessage(WM_INITDIALOG, &ProgressDialog::OnInitDialog),
      winkit::OnMessage(WM_TIMER, &ProgressDialog::OnTimer),
      winkit::OnMessage(WM_SIZE, &ProgressDialog::OnSize),
      winkit::OnMessage(WM_GETMINMAXINFO, &ProgressDialog::OnGetMinMaxInfo),
      winkit::OnCommand(IDCANCEL, &ProgressDialog::OnCancel),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

LRESULT ProgressDialog::OnInitDialog(UINT, WPARAM, LPARAM, bool&) {
  winkit::CenterWindow(m_hwnd);
  static const winkit::LayoutItem items[] = {
      {kLabelId, winkit::kSizeX},
      {kBarId, winkit::kSizeX},
      {IDCANCEL, winkit::kMoveX | winkit::kMoveY},
  };
  m_layout.Attach(m_hwnd, items, sizeof items / sizeof items[0]);
  // The button takes the flag only here, so SetCancellable has to come before Run to show on it;
  // OnCancel tests the flag again by itself.
  if (!m_cancellable) EnableWindow(Item(IDCANCEL), FALSE);
  Reset();
  // The tick is delivered by the modal loop, so WM_INITDIALOG has returned before a synchronous
  // operation takes over this thread.
  SetTimer(m_hwnd, kStartTimer, 10, nullptr);
  return TRUE;
}

LRESULT ProgressDialog::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam != kStartTimer) {
    handled = false;
    return 0;
  }
  // SetTimer repeats every 10 ms until killed, and one tick is enough.
  KillTimer(m_hwnd, kStartTimer);
  if (!m_operation || IsRunning() || m_closed) return 0;
  // A start that failed leaves nothing that could end the dialog: it ends
  // now, with the failure as its result status.
  // In the synchronous kind the finish comes inside the start, before the
  // operation's status: the report waits until the start has returned.
  m_starting = true;
  bool started = StartOperation();
  m_starting = false;
  // m_starting is false again, so this Close reports at once. If a finish has already closed the
  // dialog, Close returns early and the pending report below is shown instead.
  if (!started) Close();
  if (m_reportPending) {
    m_reportPending = false;
    ReportResult();
  }
  return 0;
}

bool ProgressDialog::StartOperation() {
  kelcore::InterfacePtr<qvIBase> operation = m_operation;
  kelcore::InterfacePtr<repos::IRepository> target = m_target;
  // The runner and the bridge keep their own references.
  m_operation.Reset();
  m_target.Reset();
  switch (m_kind) {
    case kSynchronous:
    case kThreaded: {
      // An object that is no operation runs as a null one and fails with 0x80004003.
      kelcore::InterfacePtr<IOperation> op;
      operation->QueryInterface(IOperation::kIID, op.ReceiveVoid());
      return m_kind == kSynchronous ? StartSynchronous(op.Get()) : StartThreaded(op.Get());
    }
    case kRepository: {
      kelcore::InterfacePtr<IRepositoryOperation> op;
      operation->QueryInterface(IRepositoryOperation::kIID, op.ReceiveVoid());
      return StartRepositoryOperation(target.Get(), op.Get());
    }
    // An unknown kind counts as a failed start, so OnTimer closes the dialog.
    default:
      return false;
  }
}

LRESULT ProgressDialog::OnSize(UINT, WPARAM, LPARAM lParam, bool& handled) {
  m_layout.OnSize(LOWORD(lParam), HIWORD(lParam));
  // The layout only needs to see the size; the message goes on to further handling.
  handled = false;
  return 0;
}

LRESULT ProgressDialog::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool&) {
  m_layout.OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
  return 0;
}

LRESULT ProgressDialog::OnCancel(WORD, WORD, HWND, bool&) {
  if (m_cancellable && IsRunning() && !IsCancelRequested()) {
    RequestCancel();
    // One request is enough, so the button stays disabled until the finish closes the dialog.
    EnableWindow(Item(IDCANCEL), FALSE);
  }
  return 0;
}

void ProgressDialog::Reset() {
  SetDlgItemTextW(m_hwnd, kLabelId, L"");
  ResetProgressBar(Bar());
}

void ProgressDialog::StartTask(int totalUnits) { StartProgressBar(Bar(), totalUnits); }

void ProgressDialog::AddProgress(int units) { SendMessageW(Bar(), PBM_DELTAPOS, static_cast<WPARAM>(units), 0); }

void ProgressDialog::LabelsChanged() {
  SetDlgItemTextW(m_hwnd, kLabelId, ProgressLabelText(TaskLabel(), StepLabel(), kWaitText).c_str());
}

// The sink calls this after it has taken the status and released its bridge, so IsRunning() is
// already false here.
void ProgressDialog::FinishTask() {
  SetDlgItemTextW(m_hwnd, kLabelId, L"");
  FillProgressBar(Bar());
  Close();
}

void ProgressDialog::Close() {
  if (m_closed) return;
  m_closed = true;
  m_operation.Reset();
  m_target.Reset();
  // A failed start ends with 1 as well, so callers must read the result status, not Run's value,
  // to learn whether the operation succeeded.
  EndDialog(1);
  if (!m_reportErrors) return;
  if (m_starting) {
    m_reportPending = true;
  } else {
    ReportResult();
  }
}

// Stays silent for a missing status, a success, a cancel, or a status that cannot be queried.
// Exceptions stop here because the callers are message handlers.
void ProgressDialog::ReportResult() {
  try {
    kelcore::InterfacePtr<IStatus> status = kelcore::InterfacePtr<IStatus>::Adopt(GetResultStatus());
    if (!status) return;
    int32 success = 0, severity = 0;
    if (KEL_FAILED(status->IsSuccess(&success)) || success) return;
    if (KEL_FAILED(status->GetSeverity(&severity)) || severity == KEL_STATUS_CANCEL) return;
    std::wstring text;
    StatusToText(status.Get(), text);
    ShowError(text);
  } catch (...) {
    KEL::ReportException("tovemo", "showing an operation's result");
  }
}

void ProgressDialog::ShowError(const std::wstring& text) {
  std::wstring caption = winkit::LoadResourceString(IDS_PROGRAM_TITLE);
  // The owner is the application window because this dialog is already ending.
  MessageBoxW(Host().ApplicationWindow(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace tovemo
