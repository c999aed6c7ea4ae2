// The base of the operations that run their own body under a monitor (the
// start-up job, the version check, the collage job). Execute holds the
// monitor and runs Run; any exception of the body comes back as its result
// code. As a progress monitor the operation forwards to the held one, and
// Worked makes every progress step a cancellation point.
#pragma once

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/ref_count.h"
#include "operation.h"

namespace tovemo {

class OperationBase : public IOperation, public IProgressMonitor {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_COMPONENT_REFCOUNT(OperationBase)

 public:
  KEL_METHOD Execute(IProgressMonitor* monitor) override;

  // Forwarded to the held monitor; without one no cancel is requested and
  // the other calls do nothing.
  KEL_METHOD GetCancelRequested(int32* out) override;
  KEL_METHOD SetCancelRequested(int32 cancel) override;
  KEL_METHOD StartTask(const qvStringContainer* label, int32 totalUnits) override;
  KEL_METHOD SetTaskLabel(const qvStringContainer* label) override;
  KEL_METHOD SetStepLabel(const qvStringContainer* label) override;
  KEL_METHOD AddProgress(int32 units) override;
  KEL_METHOD FinishTask() override;

 protected:
  OperationBase() = default;
  virtual ~OperationBase() = default;

  // The body; failures are thrown.
  virtual void Run() = 0;

  // `units` of progress, then 0x80460065 thrown when a cancel was requested.
  void Worked(int32 units);
  IProgressMonitor* Monitor() const { return m_monitor.Get(); }

 private:
  kelcore::InterfacePtr<IProgressMonitor> m_monitor;
};

// FinishTask on a monitor (its failure ignored) when the scope is left by
// any path; the reference is released.
class FinishGuard {
 public:
  explicit FinishGuard(IProgressMonitor* monitor) : m_monitor(monitor) {}
  ~FinishGuard() {
    if (m_monitor) m_monitor->FinishTask();
  }
  FinishGuard(const FinishGuard&) = delete;
  FinishGuard& operator=(const FinishGuard&) = delete;

 private:
  kelcore::InterfacePtr<IProgressMonitor> m_monitor;
};

}  // namespace tovemo
