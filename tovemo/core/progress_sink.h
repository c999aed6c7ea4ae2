// The user-interface side of a long operation: shows a task label, a step
// label and a bar, and learns the final status. The progress dialog, the
// splash and the wizards' finish pages derive from it; their window's map
// chains ProcessProgressMessage (before its own entries).
//
// An operation starts synchronous (on this thread), threaded (on a new
// joinable framework thread) or handed to the repository. WM_OPERATIONBUSY
// 0 and 1 go to the host's application window in pairs around it. Every
// wait of this thread for the worker goes on handling the messages the
// worker sends, so a worker blocked in SendMessage cannot deadlock it. When the
// sink's window is destroyed mid-operation the operation is asked to
// cancel and the bridge stops talking to the window before the wait.
//
// User-interface thread only.
#pragma once

#include <windows.h>

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/status.h"
#include "operation.h"
#include "operation_runner.h"
#include "program_host.h"
#include "progress_bridge.h"
#include "repos/repository.h"

namespace tovemo {

class ProgressSink {
 public:
  explicit ProgressSink(ProgramHost& host) : m_host(host) {}
  virtual ~ProgressSink();
  ProgressSink(const ProgressSink&) = delete;
  ProgressSink& operator=(const ProgressSink&) = delete;

  // The window that receives the bridge's messages.
  virtual HWND GetWindow() = 0;
  virtual void Reset() = 0;
  virtual void StartTask(int totalUnits) = 0;
  virtual void AddProgress(int units) = 0;
  virtual void FinishTask() = 0;
  virtual void LabelsChanged() = 0;

  // False when an operation runs already (then nothing happens) or when the
  // start failed (StartFailure() tells why; the sink is idle again).
  bool StartSynchronous(IOperation* operation);
  bool StartThreaded(IOperation* operation);
  bool StartRepositoryOperation(repos::IRepository* repository, IRepositoryOperation* operation);

  bool IsRunning() const { return m_bridge.Get() != nullptr; }
  // The bridge's cancel flag; false when idle or on any failure.
  bool IsCancelRequested();
  // Ignored when idle.
  void RequestCancel();
  // Asks every operation now between its busy messages to cancel (the main
  // frame's close while an operation runs).
  static void CancelRunningOperations();
  // The final status of the last operation, with a new reference (may be null).
  IStatus* GetResultStatus();
  // The code of the last failed start, 0 after a start that went through.
  qvresult StartFailure() const { return m_startFailure; }

  const std::wstring& TaskLabel() const { return m_taskLabel; }
  const std::wstring& StepLabel() const { return m_stepLabel; }

  // The chain entry: the bridge's messages, and WM_DESTROY (passed on).
  bool ProcessProgressMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 protected:
  ProgramHost& Host() { return m_host; }
  // Ends the running operation because the window goes: cancel, silence
  // the bridge, wait for the worker, release everything, busy 1.
  void AbandonOperation();

 private:
  enum class Kind { kSynchronous, kThreaded, kRepository };
  bool Start(Kind kind, IOperation* operation, repos::IRepository* repository,
             IRepositoryOperation* repositoryOperation);
  void OnFinish();
  // Waits for the worker thread (handling sent messages), then joins it.
  void JoinWorker();
  void SendBusy(bool ended);

  ProgramHost& m_host;
  kelcore::InterfacePtr<qvIThread> m_worker;
  kelcore::InterfacePtr<RunnerBase> m_runner;  // the worker's body, for its done event
  kelcore::InterfacePtr<ProgressBridge> m_bridge;
  kelcore::InterfacePtr<IStatus> m_resultStatus;
  std::wstring m_taskLabel;
  std::wstring m_stepLabel;
  qvresult m_startFailure = KEL_OK;
  HWND m_busyWindow = nullptr;  // where WM_OPERATIONBUSY 0 went
  bool m_busy = false;
};

}  // namespace tovemo
