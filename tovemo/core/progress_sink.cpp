/*
 * Drives one operation at a time from the user-interface thread and turns its messages into calls
 * on the derived class. Start creates a ProgressBridge, runs or launches a runner that reports to
 * it, and ProcessProgressMessage receives what the bridge sends. A non-null m_bridge is what
 * "running" means throughout. The operation ends through OnFinish, through AbandonOperation when
 * the window goes, or through the catch block of Start, and each path releases the bridge and
 * calls SendBusy(true).
 */
#include "progress_sink.h"

#include <algorithm>
#include <vector>

#include "framework_glue.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/threads.h"
#include "shell_messages.h"
#include "winkit/posted_records.h"

namespace tovemo {

namespace {

// The sinks between their busy messages; user-interface thread only.
std::vector<ProgressSink*>& BusySinks() {
  static std::vector<ProgressSink*> sinks;
  return sinks;
}

void ForgetBusySink(ProgressSink* sink) {
  std::vector<ProgressSink*>& sinks = BusySinks();
  // A sink that is not in the list is simply not found, so a repeated call does no harm.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

}  // namespace

void ProgressSink::CancelRunningOperations() {
  // Works on a copy, so a change to the list during the calls cannot upset the loop.
  std::vector<ProgressSink*> sinks = BusySinks();
  for (ProgressSink* sink : sinks) sink->RequestCancel();
}

ProgressSink::~ProgressSink() {
  // A sink destroyed while its operation runs (its window never got
  // WM_DESTROY) must still not leave the worker behind.
  try {
    // AbandonOperation itself calls none of the derived class's overrides, which are already gone
    // at this point.
    AbandonOperation();
  } catch (...) {
    KEL::ReportException("tovemo", "abandoning an operation");
  }
  ForgetBusySink(this);
}

void ProgressSink::SendBusy(bool ended) {
  if (!ended) {
    HWND window = m_host.ApplicationWindow();
    m_busy = true;
    BusySinks().push_back(this);
    // Remembered so that the closing 1 goes to the window that got the 0, even if the host's
    // application window has changed since.
    m_busyWindow = window && IsWindow(window) ? window : nullptr;
    if (m_busyWindow) SendMessageW(m_busyWindow, WM_OPERATIONBUSY, 0, 0);
    return;
  }
  // Makes a second end harmless. Example: a synchronous finish sends the 1 from OnFinish; if Start
  // then throws, its catch block calls SendBusy(true) again and returns here.
  if (!m_busy) return;
  m_busy = false;
  ForgetBusySink(this);
  HWND window = m_busyWindow;
  m_busyWindow = nullptr;
  if (window && IsWindow(window)) SendMessageW(window, WM_OPERATIONBUSY, 1, 0);
}

bool ProgressSink::StartSynchronous(IOperation* operation) { return Start(Kind::kSynchronous, operation, nullptr, nullptr); }

bool ProgressSink::StartThreaded(IOperation* operation) { return Start(Kind::kThreaded, operation, nullptr, nullptr); }

bool ProgressSink::StartRepositoryOperation(repos::IRepository* repository, IRepositoryOperation* operation) {
  return Start(Kind::kRepository, nullptr, repository, operation);
}

bool ProgressSink::Start(Kind kind, IOperation* operation, repos::IRepository* repository,
                         IRepositoryOperation* repositoryOperation) {
  if (m_bridge) return false;
  SendBusy(false);
  m_resultStatus.Reset();
  m_startFailure = KEL_OK;
  try {
    kelcore::InterfacePtr<ProgressBridge> bridge(new ProgressBridge(GetWindow(), kind == Kind::kSynchronous));
    // Set before anything runs: a synchronous finish arrives inside Run and is accepted only if it
    // matches m_bridge. OnFinish then resets the member, so the local reference keeps the bridge
    // alive for the rest of this function.
    m_bridge = bridge;
    IProgressMonitor* monitor = bridge.Get();
    IOperationListener* listener = bridge.Get();
    switch (kind) {
      case Kind::kSynchronous: {
        kelcore::InterfacePtr<RunnerBase> runner(new OperationRunner(monitor, listener, operation));
        runner->Run();
        // The finish came inside the operation, before its status: take it again.
        m_resultStatus = bridge->HeldStatus();
        break;
      }
      case Kind::kThreaded: {
        kelcore::InterfacePtr<RunnerBase> runner(new OperationRunner(monitor, listener, operation));
        // JoinWorker needs the runner's done event, so the runner is kept as long as the worker.
        m_runner = runner;
        // The finish of this kind is posted, not sent, so OnFinish cannot run before m_worker is
        // set.
        m_worker = kelcore::InterfacePtr<qvIThread>::Adopt(KEL::StartJoinableThread(runner.Get()));
        break;
      }
      case Kind::kRepository: {
        kelcore::InterfacePtr<RunnerBase> runner(
            new RepositoryOperationRunner(monitor, listener, repository, repositoryOperation));
        // No worker belongs to this sink here; m_worker stays null and JoinWorker returns at once
        // when the finish comes.
        runner->Run();
        break;
      }
    }
    return true;
  } catch (...) {
    m_startFailure = KEL::ReportException("tovemo", "starting an operation");
    // The failure is this start's result, as if the operation had failed.
    try {
      m_resultStatus = StatusFromResult(m_startFailure);
    } catch (...) {
      KEL::ReportException("tovemo", "the status of an operation that did not start");
    }
    if (m_worker) JoinWorker();
    m_runner.Reset();
    // Others may still hold the bridge, so it is cut off from the window before this reference
    // goes.
    if (m_bridge) m_bridge->ClearTarget();
    m_bridge.Reset();
    SendBusy(true);
    return false;
  }
}

void ProgressSink::JoinWorker() {
  if (!m_worker) return;
  if (m_runner) {
    HANDLE done = m_runner->DoneEvent();
    for (;;) {
      // Peeking delivers the messages other threads are sending us.
      MSG message;
      // Nothing is removed from the queue, so posted messages and input wait until the join is
      // over.
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      DWORD wait = MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
      // 0 means the done event is set and 1 means a sent message is waiting, so only 1 loops. A
      // failed wait also leaves the loop and falls through to Join.
      if (wait != WAIT_OBJECT_0 + 1) break;
    }
  }
  m_worker->Join();
  m_worker.Reset();
  m_runner.Reset();
}

void ProgressSink::OnFinish() {
  // The worker is joined before the status is read, and the status is read before the bridge that
  // holds it is released.
  JoinWorker();
  m_resultStatus = m_bridge->HeldStatus();
  m_bridge.Reset();
  m_taskLabel.clear();
  m_stepLabel.clear();
  FinishTask();
  SendBusy(true);
}

void ProgressSink::AbandonOperation() {
  if (!m_bridge) return;
  kelcore::InterfacePtr<ProgressBridge> bridge = m_bridge;
  // The order matters: cancel first, then silence the bridge so that the worker stops addressing a
  // dying window, and only then wait. FinishTask is not called on this path.
  bridge->SetCancelRequested(1);
  bridge->ClearTarget();
  JoinWorker();
  m_resultStatus = bridge->HeldStatus();
  m_bridge.Reset();
  m_taskLabel.clear();
  m_stepLabel.clear();
  SendBusy(true);
}

bool ProgressSink::IsCancelRequested() {
  try {
    return m_bridge && m_bridge->CancelRequested();
  } catch (...) {
    KEL::ReportExceptionOnce("tovemo", "asking whether an operation is cancelled");
    return false;
  }
}

void ProgressSink::RequestCancel() {
  if (m_bridge) m_bridge->SetCancelRequested(1);
}

// The caller owns the added reference; ProgressDialog::ReportResult, for one, adopts it.
IStatus* ProgressSink::GetResultStatus() {
  IStatus* status = m_resultStatus.Get();
  if (status) status->AddRef();
  return status;
}

bool ProgressSink::ProcessProgressMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_DESTROY:
      // Returning false afterwards lets the window's own WM_DESTROY handling run too.
      AbandonOperation();
      return false;
    case WM_PROGRESSSTARTTASK:
    case WM_PROGRESSTASKLABEL:
    case WM_PROGRESSSTEPLABEL:
    case WM_PROGRESSADD:
    case WM_PROGRESSFINISH:
      break;
    default:
      return false;
  }
  result = 0;
  if (message == WM_PROGRESSFINISH) {
    // Only the finish of this sink's own bridge, posted or sent.
    IProgressMonitor* posted = winkit::TakeReference<IProgressMonitor>(window, message, lParam);
    kelcore::InterfacePtr<IProgressMonitor> held = kelcore::InterfacePtr<IProgressMonitor>::Adopt(posted);
    ProgressBridge* sent = posted ? nullptr : winkit::AcceptSentPointer<ProgressBridge>(window, message, lParam);
    // A posted finish carries an IProgressMonitor reference, a sent one a ProgressBridge pointer,
    // so each is compared in its own type. A finish left over from an earlier bridge matches
    // neither: its reference is released by `held` and the running operation goes on.
    bool own = m_bridge && (posted == static_cast<IProgressMonitor*>(m_bridge.Get()) || sent == m_bridge.Get());
    if (own) OnFinish();
    return true;
  }
  // Progress that arrives when idle is swallowed as handled.
  if (!m_bridge) return true;
  switch (message) {
    case WM_PROGRESSSTARTTASK:
      StartTask(static_cast<int>(wParam));
      m_taskLabel = m_bridge->LabelText();
      // A new task starts without the previous task's step text.
      m_stepLabel.clear();
      LabelsChanged();
      break;
    case WM_PROGRESSTASKLABEL:
    case WM_PROGRESSSTEPLABEL: {
      std::wstring text = m_bridge->LabelText();
      std::wstring& label = message == WM_PROGRESSTASKLABEL ? m_taskLabel : m_stepLabel;
      // An unchanged text causes no LabelsChanged call.
      if (text != label) {
        label.swap(text);
        LabelsChanged();
      }
      break;
    }
    case WM_PROGRESSADD:
      AddProgress(static_cast<int>(wParam));
      break;
  }
  return true;
}

}  // namespace tovemo
