// The last page of both wizards: Finish runs the creation as a repository
// operation and shows its progress on the page. A creation that fails or
// that the repository refuses to start says so and leaves the page usable
// for another try. One that does not end after a cancel may still create
// its album or category: the page claims nothing and offers no second
// Finish, but after a while gives Cancel back so the wizard can be closed.
#pragma once

#include <functional>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "progress_sink.h"
#include "repos/repository.h"
#include "winkit/property_sheet.h"

namespace tovemo {

class FinishPage : public winkit::PropertyPage, public ProgressSink {
 public:
  // Makes the creation operation for the host's repository.
  using OperationMaker = std::function<kelcore::InterfacePtr<IRepositoryOperation>(repos::IRepository*)>;
  // How long an operation may go on after a cancel before the wizard may
  // be closed without waiting for it.
  static constexpr UINT kCloseDelayMs = 5000;

  FinishPage(ProgramHost& host, UINT templateId, UINT headerTitleId, OperationMaker maker);
  bool Finished() const { return m_finished; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnSetActive() override;
  LRESULT OnWizardFinish() override;
  LRESULT OnQueryCancel() override;

  HWND GetWindow() override { return Handle(); }
  void Reset() override;
  void StartTask(int totalUnits) override;
  void AddProgress(int units) override;
  void FinishTask() override;
  void LabelsChanged() override;

 private:
  LRESULT OnTimer(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  void ShowProgress(bool show);
  // The creation did not succeed: say so (unless cancelled) and let the user go on.
  void Failed(bool cancelled);
  HWND Bar() const { return GetDlgItem(m_hwnd, 1012); }

  OperationMaker m_maker;
  bool m_finished = false;
  // A cancelled creation outlasted the delay: the next Cancel closes the wizard.
  bool m_mayClose = false;
};

}  // namespace tovemo
