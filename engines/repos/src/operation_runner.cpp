/*
 * Runs a repository operation on its own thread and reports its end. RunOperationThread wraps the
 * operation in a job, whose Run passes it a forwarding monitor and turns its result or exception
 * into a status for the listener. Then the caller's monitor is finished, the references are
 * dropped and the event in the shared OperationState is set, in that order. The monitor and the
 * listener may both be null.
 */
#include "operation_runner.h"

#include "kelaux/status.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/ref_count.h"
#include "kelhelpers/threads.h"
#include "store.h"

namespace repos {
namespace {

// What the operation reports to: the caller's monitor without FinishTask,
// which the worker calls once the listener knows the result.
class OperationMonitor final : public IProgressMonitor {
  KEL_COMPONENT_REFCOUNT(OperationMonitor)

 public:
  // The target is a plain pointer; the job's own reference keeps it alive while the operation
  // runs.
  OperationMonitor(Store& store, IProgressMonitor* target) : m_store(store), m_target(target) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IProgressMonitor>(this)});
  }
  KEL_METHOD GetCancelRequested(int32* out) override {
    if (!out) return KEL_E_POINTER;
    // A closing store looks like a cancel to the operation, whatever the caller's monitor says and
    // even when there is none.
    if (m_store.Closing()) {
      *out = 1;
      return KEL_OK;
    }
    *out = 0;
    return m_target ? m_target->GetCancelRequested(out) : KEL_OK;
  }
  KEL_METHOD SetCancelRequested(int32 cancel) override {
    return m_target ? m_target->SetCancelRequested(cancel) : KEL_OK;
  }
  KEL_METHOD StartTask(const qvStringContainer* label, int32 totalUnits) override {
    return m_target ? m_target->StartTask(label, totalUnits) : KEL_OK;
  }
  KEL_METHOD SetTaskLabel(const qvStringContainer* label) override {
    return m_target ? m_target->SetTaskLabel(label) : KEL_OK;
  }
  KEL_METHOD SetStepLabel(const qvStringContainer* label) override {
    return m_target ? m_target->SetStepLabel(label) : KEL_OK;
  }
  KEL_METHOD AddProgress(int32 units) override { return m_target ? m_target->AddProgress(units) : KEL_OK; }
  // Swallowed so that an operation finishing its task does not end the caller's before the
  // listener has been told.
  KEL_METHOD FinishTask() override { return KEL_OK; }

 private:
  ~OperationMonitor() = default;
  Store& m_store;
  IProgressMonitor* m_target;
};

class OperationJob final : public qvIRunnable {
  KEL_COMPONENT_REFCOUNT(OperationJob)

 public:
  OperationJob(Store& store, IRepositoryOperation* operation, IProgressMonitor* monitor, IOperationListener* listener,
               std::shared_ptr<OperationState> state)
      : m_store(store), m_operation(operation), m_monitor(monitor), m_listener(listener), m_state(std::move(state)) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIRunnable>(this)});
  }

  KEL_METHOD Run() override {
    // This hold keeps the event valid up to SetEvent, independently of the job's own member.
    std::shared_ptr<OperationState> state = m_state;
    // Recorded before the operation starts, so code called from it can already be recognised as
    // running on this thread.
    state->m_threadId = GetCurrentThreadId();
    qvresult result = KEL_E_FAIL;
    try {
      kelcore::InterfacePtr<OperationMonitor> monitor(new OperationMonitor(m_store, m_monitor.Get()));
      result = m_operation->Run(monitor.Get());
    } catch (...) {
      result = KEL::ResultFromException();
    }
    // A block of its own, so that a failure to build the status or a throwing listener does not
    // prevent the steps that follow, above all the final signal.
    try {
      if (m_listener) {
        kelcore::InterfacePtr<IStatus> status = StatusFor(result);
        m_listener->OnDone(status.Get());
      }
    } catch (...) {
      KEL::ReportException("repos", "telling an operation's listener that it is done");
    }
    if (m_monitor) m_monitor->FinishTask();
    // Dropping the operation may end the last hold on the repository.
    m_operation.Reset();
    m_listener.Reset();
    m_monitor.Reset();
    // Comes last, so whoever waits for the event knows that this job has already let go of the
    // operation, the listener and the monitor.
    SetEvent(state->m_done);
    return KEL_OK;
  }

 private:
  ~OperationJob() = default;

  // OKStatus, CancelStatus or ErrorStatus with the code (kelaux's classes).
  static kelcore::InterfacePtr<IStatus> StatusFor(qvresult result) {
    kelcore::InterfacePtr<IStatus> status;
    // Any success code gives the plain OK status. A cancel has a class of its own, and other
    // failures carry their code in the error status.
    if (KEL_SUCCEEDED(result)) {
      KEL::CreateByCid(KEL_OK_STATUS_CID, status.Receive());
    } else if (result == KEL_E_CANCELLED) {
      KEL::CreateByCid(KEL_CANCEL_STATUS_CID, status.Receive());
    } else {
      kelcore::InterfacePtr<IErrorStatusInit> init;
      KEL::CreateByCid(KEL_ERROR_STATUS_CID, init.Receive());
      KEL::CheckResult(init->SetCode(result));
      KEL::CheckResult(init->QueryInterface(IStatus::kIID, status.ReceiveVoid()));
    }
    return status;
  }

  // A plain reference, so the store has to outlive the thread.
  Store& m_store;
  kelcore::InterfacePtr<IRepositoryOperation> m_operation;
  kelcore::InterfacePtr<IProgressMonitor> m_monitor;
  kelcore::InterfacePtr<IOperationListener> m_listener;
  std::shared_ptr<OperationState> m_state;
};

}  // namespace

// A manual-reset event that starts unset: once signalled it stays so, and later waits return at
// once.
OperationState::OperationState() : m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!m_done) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
}

OperationState::~OperationState() { CloseHandle(m_done); }

kelcore::InterfacePtr<qvIThread> RunOperationThread(Store& store, IRepositoryOperation* operation,
                                                    IProgressMonitor* monitor, IOperationListener* listener,
                                                    std::shared_ptr<OperationState> state) {
  kelcore::InterfacePtr<OperationJob> job(new OperationJob(store, operation, monitor, listener, std::move(state)));
  // Adopt takes over the reference that StartJoinableThread returns instead of adding another.
  return kelcore::InterfacePtr<qvIThread>::Adopt(KEL::StartJoinableThread(job.Get()));
}

}  // namespace repos
