// Carries an operation's progress, from whatever thread it runs on, to a
// progress sink's window: every monitor call becomes a message sent to that
// window (so the operation is paced by the display), the finish is sent
// when the bridge is synchronous and posted otherwise (so the window can
// join the worker), and the final status is kept for the sink.
//
// The finish goes out once: from FinishTask, or from OnDone when the
// operation ended without one (a refused repository operation, a body that
// forgot it), so a sink never waits for ever. Label texts stay in the
// bridge; the sink reads them from its own bridge, never from lParam.
#pragma once

#include <windows.h>

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/progress_monitor.h"
#include "kelaux/status.h"
#include "kelhelpers/ref_count.h"
#include "repos/operations.h"

namespace tovemo {

class ProgressBridge final : public IProgressMonitor, public IOperationListener {
 public:
  // A failure to make the mutex is thrown.
  ProgressBridge(HWND target, bool synchronous);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_COMPONENT_REFCOUNT(ProgressBridge)

 public:
  KEL_METHOD GetCancelRequested(int32* out) override;
  KEL_METHOD SetCancelRequested(int32 cancel) override;
  KEL_METHOD StartTask(const qvStringContainer* label, int32 totalUnits) override;
  KEL_METHOD SetTaskLabel(const qvStringContainer* label) override;
  KEL_METHOD SetStepLabel(const qvStringContainer* label) override;
  KEL_METHOD AddProgress(int32 units) override;
  KEL_METHOD FinishTask() override;

  KEL_METHOD OnDone(IStatus* status) override;

  // The held status with a new reference, or null.
  kelcore::InterfacePtr<IStatus> HeldStatus();
  bool CancelRequested();
  // The label text of the message being handled now.
  std::wstring LabelText();
  // Nothing more reaches any window (the sink's window is going).
  void ClearTarget();
  HWND Target();

 private:
  ~ProgressBridge();
  void SendLabel(UINT message, WPARAM wParam, const qvStringContainer* label);
  void Finish();

  KEL_Mutex* m_mutex = nullptr;
  HWND m_target;
  const bool m_synchronous;
  bool m_cancel = false;
  bool m_finishSent = false;
  kelcore::InterfacePtr<IStatus> m_status;
  std::wstring m_label;
};

}  // namespace tovemo
