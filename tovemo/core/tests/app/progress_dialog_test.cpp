// The progress dialog from skinpak's template: an operation under it
// finishing, cancelling and failing in each kind, the failure report (and
// none for a cancel), a refused start, the marquee for a task without
// units, the labels, and a dialog that cannot be cancelled.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_environment.h"
#include "kelaux/status.h"
#include "one_call_operations.h"
#include "progress_dialog.h"
#include "skinpak/dialogs_ids.h"
#include "test_operations.h"
#include "test_repository.h"

namespace {

using apptest::ScriptedOperation;
using tovemo::ProgressDialog;

// Runs the real dialog without a user and records what it shows. TestDialog overrides the progress
// hooks, calls the base first and then reads the controls, because the tests can only look once
// Run has returned. Each test gives the dialog an operation, lets Run go through to the end and
// compares the recorded labels, bar and errors with the result status. Run returns 1 for a
// finished, failed or cancelled operation alike, so the outcome has to be taken from the status.
class TestDialog : public ProgressDialog {
 public:
  explicit TestDialog(bool reportErrors = true) : ProgressDialog(apptest::Host(), reportErrors) {}

  void StartTask(int total) override {
    ProgressDialog::StartTask(total);
    m_marquee = (GetWindowLongPtrW(Item(kBarId), GWL_STYLE) & PBS_MARQUEE) != 0;
  }
  void AddProgress(int units) override {
    ProgressDialog::AddProgress(units);
    // m_adds is counted only when a click is wanted, and the comparison with 1 limits the click to
    // the first progress report.
    if (m_clickCancel && ++m_adds == 1) {
      // SendMessage returns after the button has passed its command to the dialog, so the next
      // line sees the state after the press.
      SendMessageW(Item(IDCANCEL), BM_CLICK, 0, 0);
      m_cancelEnabledAfterClick = IsWindowEnabled(Item(IDCANCEL)) != FALSE;
      // Sent to the dialog directly, since a disabled button would not pass on a click.
      SendMessageW(m_hwnd, WM_COMMAND, IDCANCEL, 0);  // a second press: nothing
    }
  }
  void LabelsChanged() override {
    ProgressDialog::LabelsChanged();
    // Reads the text from the control, so the list holds what a user would have seen.
    m_labels.push_back(winkit::WindowText(Item(kLabelId)));
    m_cancelEnabled = IsWindowEnabled(Item(IDCANCEL)) != FALSE;
  }
  void FinishTask() override {
    // The handle is fetched before the base call, the position and range are read after it, so
    // they show what finishing did to the bar.
    HWND bar = Item(kBarId);
    ProgressDialog::FinishTask();
    m_finalPosition = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    m_finalRange = static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
  }

  std::vector<std::wstring> m_errors;
  std::vector<std::wstring> m_labels;
  bool m_clickCancel = false;
  // Starts as the opposite of what the cancel test expects, so a click that never happened makes
  // that test fail.
  bool m_cancelEnabledAfterClick = true;
  bool m_cancelEnabled = false;
  bool m_marquee = false;
  int m_adds = 0;
  int m_finalPosition = -1;
  int m_finalRange = -1;

 protected:
  // Collected instead of shown, so no message waits for somebody to close it.
  void ShowError(const std::wstring& text) override { m_errors.push_back(text); }
};

// Gives -1 when the sink has no status.
int32 Severity(tovemo::ProgressSink& sink) {
  kelcore::InterfacePtr<IStatus> status = kelcore::InterfacePtr<IStatus>::Adopt(sink.GetResultStatus());
  int32 severity = -1;
  if (status) status->GetSeverity(&severity);
  return severity;
}

TEST(ProgressDialog, FinishingInEachKindFillsTheBarAndReportsNothing) {
  for (int kind : {ProgressDialog::kSynchronous, ProgressDialog::kThreaded}) {
    kelcore::InterfacePtr<ScriptedOperation> operation(new ScriptedOperation(4, ScriptedOperation::kFinish));
    TestDialog dialog;
    dialog.SetOperation(static_cast<tovemo::IOperation*>(operation.Get()), kind);
    EXPECT_EQ(dialog.Run(nullptr), 1) << kind;
    EXPECT_EQ(operation->m_done, 4);
    // The task name stands alone until a step is named, then both are joined by a colon.
    EXPECT_EQ(dialog.m_labels, (std::vector<std::wstring>{L"Copying", L"Copying: file 1"}));
    EXPECT_TRUE(dialog.m_cancelEnabled);
    EXPECT_EQ(dialog.m_finalRange, 4);
    // Four steps of one unit each: the bar ends exactly at its range.
    EXPECT_EQ(dialog.m_finalPosition, 4);
    EXPECT_TRUE(dialog.m_errors.empty());
    EXPECT_EQ(Severity(dialog), KEL_STATUS_OK);
  }
}

TEST(ProgressDialog, CancelAsksTheOperationToStopAndIsNotReported) {
  kelcore::InterfacePtr<ScriptedOperation> operation(new ScriptedOperation(1, ScriptedOperation::kUntilCancelled));
  TestDialog dialog;
  // Must be set before Run: this operation goes on until it is cancelled, so without the click Run
  // would not return.
  dialog.m_clickCancel = true;
  dialog.SetOperation(static_cast<tovemo::IOperation*>(operation.Get()), ProgressDialog::kThreaded);
  EXPECT_EQ(dialog.Run(nullptr), 1);
  EXPECT_TRUE(operation->m_sawCancel);
  EXPECT_FALSE(dialog.m_cancelEnabledAfterClick) << "disabled after the first press";
  EXPECT_EQ(Severity(dialog), KEL_STATUS_CANCEL);
  EXPECT_TRUE(dialog.m_errors.empty()) << "a cancel is no failure";
}

TEST(ProgressDialog, FailuresAreReportedOnceInEachKind) {
  for (int kind : {ProgressDialog::kSynchronous, ProgressDialog::kThreaded}) {
    kelcore::InterfacePtr<ScriptedOperation> operation(new ScriptedOperation(2, ScriptedOperation::kFail));
    TestDialog dialog;
    dialog.SetOperation(static_cast<tovemo::IOperation*>(operation.Get()), kind);
    EXPECT_EQ(dialog.Run(nullptr), 1) << kind;
    ASSERT_EQ(dialog.m_errors.size(), 1u) << kind;
    // Looks for the code of E_FAIL only, so the wording around it may change.
    EXPECT_NE(dialog.m_errors[0].find(L"0x80004005"), std::wstring::npos) << dialog.m_errors[0];
    EXPECT_EQ(Severity(dialog), KEL_STATUS_ERROR);
  }
  // Report errors off: the status tells, nothing is shown.
  kelcore::InterfacePtr<ScriptedOperation> operation(new ScriptedOperation(2, ScriptedOperation::kFail));
  TestDialog quiet(false);
  quiet.SetOperation(static_cast<tovemo::IOperation*>(operation.Get()), ProgressDialog::kThreaded);
  EXPECT_EQ(quiet.Run(nullptr), 1);
  EXPECT_TRUE(quiet.m_errors.empty());
  EXPECT_EQ(Severity(quiet), KEL_STATUS_ERROR);
}

TEST(ProgressDialog, RepositoryOperationsAndARefusedStartCloseTheDialog) {
  apptest::TestRepository repository;
  size_t before = repository.CategoryCount();
  kelcore::InterfacePtr<IRepositoryOperation> create(
      new tovemo::CreateCategoryOperation(repository.Get(), repository.CategoryInfo("Trips").Get()));
  TestDialog dialog;
  EXPECT_EQ(dialog.RunRepositoryOperation(repository.Get(), create.Get(), nullptr), 1);
  EXPECT_EQ(repository.CategoryCount(), before + 1);
  EXPECT_TRUE(dialog.m_errors.empty());
  // 0 means no dialog was run. The refused start below does run one and so returns 1, with the
  // failure in the report.
  EXPECT_EQ(dialog.RunRepositoryOperation(nullptr, create.Get(), nullptr), 0) << "nothing to run";

  // The runner cannot hand it over (no repository): the failure closes the
  // dialog and is reported instead of leaving it open for ever.
  TestDialog refused;
  refused.SetOperation(create.Get(), ProgressDialog::kRepository, nullptr);
  EXPECT_EQ(refused.Run(nullptr), 1);
  ASSERT_EQ(refused.m_errors.size(), 1u);
  // The code of E_POINTER, for the missing repository.
  EXPECT_NE(refused.m_errors[0].find(L"0x80004003"), std::wstring::npos) << refused.m_errors[0];
}

TEST(ProgressDialog, MarqueeWaitTextAndNoCancel) {
  kelcore::InterfacePtr<ScriptedOperation> operation(new ScriptedOperation(0, ScriptedOperation::kFinish));
  operation->m_task = "";
  operation->m_step = "";
  // Zero units make the length unknown, and the empty task and step leave the dialog to supply a
  // text itself.
  operation->m_total = 0;
  TestDialog dialog;
  dialog.SetCancellable(false);
  dialog.SetOperation(static_cast<tovemo::IOperation*>(operation.Get()), ProgressDialog::kThreaded);
  EXPECT_EQ(dialog.Run(nullptr), 1);
  EXPECT_TRUE(dialog.m_marquee) << "a task without units shows a marquee";
  // With no units to count, the bar gets a range of 1 and is filled at the finish.
  EXPECT_EQ(dialog.m_finalRange, 1);
  EXPECT_EQ(dialog.m_finalPosition, 1);
  ASSERT_FALSE(dialog.m_labels.empty());
  EXPECT_EQ(dialog.m_labels.back(), winkit::LoadResourceString(IDS_PLEASE_WAIT));
  // Keeps the comparison above from passing with two empty strings.
  EXPECT_NE(dialog.m_labels.back(), L"");
  // False is also the starting value; the label check above proves that LabelsChanged ran and set
  // it.
  EXPECT_FALSE(dialog.m_cancelEnabled);
}

}  // namespace
