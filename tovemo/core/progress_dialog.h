// The modal progress dialog (template 111 of the resource module): a label
// (1011), a bar (1012) and Cancel. It starts its operation on the first
// tick of its timer, in the kind the caller set, and closes when the
// operation finishes, reporting a failure (not a cancel) when asked to.
// Cancel asks the operation to stop; the dialog never closes on it. A start
// that fails closes the dialog as a failed operation would.
#pragma once

#include <windows.h>

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "operation.h"
#include "progress_sink.h"
#include "repos/repository.h"
#include "winkit/dialog.h"
#include "winkit/dialog_layout.h"

namespace tovemo {

class ProgressDialog : public winkit::Dialog, public ProgressSink {
 public:
  enum Kind { kSynchronous = 0, kThreaded = 1, kRepository = 2 };

  ProgressDialog(ProgramHost& host, bool reportErrors) : ProgressSink(host), m_reportErrors(reportErrors) {}

  // What to run, and how. For kRepository `operation` must answer
  // IRepositoryOperation and `target` is the repository.
  void SetOperation(qvIBase* operation, int kind, repos::IRepository* target = nullptr);
  void SetCancellable(bool cancellable) { m_cancellable = cancellable; }
  // Runs the dialog modally over `parent`: 1 once the operation finished,
  // -1 when the template cannot be loaded.
  INT_PTR Run(HWND parent);
  // Nothing when either is null; else runs `operation` through the repository.
  INT_PTR RunRepositoryOperation(repos::IRepository* repository, IRepositoryOperation* operation, HWND parent);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  HWND GetWindow() override { return Handle(); }
  void Reset() override;
  void StartTask(int totalUnits) override;
  void AddProgress(int units) override;
  void FinishTask() override;
  void LabelsChanged() override;

  static constexpr UINT kTemplateId = 111;
  static constexpr int kLabelId = 1011;
  static constexpr int kBarId = 1012;
  static constexpr UINT_PTR kStartTimer = 1;

 protected:
  // Shows a failure to the user (a message box over the application window).
  virtual void ShowError(const std::wstring& text);

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnTimer(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnCancel(WORD code, WORD id, HWND control, bool& handled);

  bool StartOperation();
  void Close();
  void ReportResult();
  HWND Bar() const { return Item(kBarId); }

  kelcore::InterfacePtr<repos::IRepository> m_target;
  kelcore::InterfacePtr<qvIBase> m_operation;
  bool m_cancellable = true;
  const bool m_reportErrors;
  int m_kind = kSynchronous;
  bool m_closed = false;
  bool m_starting = false;
  bool m_reportPending = false;
  winkit::DialogLayout m_layout;
};

}  // namespace tovemo
