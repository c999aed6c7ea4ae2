/*
 * Runs a job's body while the job itself stands in as its progress monitor. Execute stores the
 * caller's monitor and calls Run, whose progress calls go through this object to the stored one. A
 * failure or a cancel travels up as an exception and becomes the result code in Execute.
 */
#include "operation_base.h"

#include "kelhelpers/interfaces.h"

namespace tovemo {

qvresult OperationBase::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out,
                               {KEL::Iface<IOperation>(this), KEL::Iface<IProgressMonitor>(this)});
}

qvresult OperationBase::Execute(IProgressMonitor* monitor) {
  try {
    // Stored before Run, whose progress calls would otherwise go nowhere. The reference is kept
    // after Execute returns, until the next Execute or the end of the object.
    m_monitor = kelcore::InterfacePtr<IProgressMonitor>(monitor);
    Run();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult OperationBase::GetCancelRequested(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = 0;
  return m_monitor ? m_monitor->GetCancelRequested(out) : KEL_OK;
}

qvresult OperationBase::SetCancelRequested(int32 cancel) {
  return m_monitor ? m_monitor->SetCancelRequested(cancel) : KEL_OK;
}

qvresult OperationBase::StartTask(const qvStringContainer* label, int32 totalUnits) {
  return m_monitor ? m_monitor->StartTask(label, totalUnits) : KEL_OK;
}

qvresult OperationBase::SetTaskLabel(const qvStringContainer* label) {
  return m_monitor ? m_monitor->SetTaskLabel(label) : KEL_OK;
}

qvresult OperationBase::SetStepLabel(const qvStringContainer* label) {
  return m_monitor ? m_monitor->SetStepLabel(label) : KEL_OK;
}

qvresult OperationBase::AddProgress(int32 units) { return m_monitor ? m_monitor->AddProgress(units) : KEL_OK; }

qvresult OperationBase::FinishTask() { return m_monitor ? m_monitor->FinishTask() : KEL_OK; }

void OperationBase::Worked(int32 units) {
  // Progress is added before the cancel is looked at: Worked(5) on a cancelled job still adds 5
  // units, then throws, and Execute returns KEL_E_CANCELLED.
  KEL::CheckResult(AddProgress(units));
  int32 cancel = 0;
  KEL::CheckResult(GetCancelRequested(&cancel));
  if (cancel) KEL::ThrowComError(KEL_E_CANCELLED);
}

}  // namespace tovemo
