/*
 * Ties a progress task to a scope, so callers need neither null checks nor cleanup of their own.
 * Monitor failures are thrown, except from FinishTask in the destructor. The monitor is a plain
 * pointer and must outlive the object.
 */
#include "monitor_task.h"

#include "kelhelpers/strings.h"

namespace repos {

MonitorTask::MonitorTask(IProgressMonitor* monitor, int32 units) : m_monitor(monitor) {
  if (!m_monitor) return;
  KEL::LocalString label("");
  KEL::CheckResult(m_monitor->StartTask(&label.Get(), units));
}

MonitorTask::~MonitorTask() {
  if (m_monitor) m_monitor->FinishTask();
}

void MonitorTask::Worked(int32 units) {
  if (!m_monitor) return;
  // Zero units report nothing but still check for a cancel.
  if (units > 0) KEL::CheckResult(m_monitor->AddProgress(units));
  CheckCancel();
}

void MonitorTask::CheckCancel() {
  if (!m_monitor) return;
  int32 cancel = 0;
  KEL::CheckResult(m_monitor->GetCancelRequested(&cancel));
  if (cancel) KEL::ThrowComError(KEL_E_CANCELLED);
}

void MonitorTask::StepLabel(const char* text) {
  if (!m_monitor) return;
  KEL::LocalString label(text);
  KEL::CheckResult(m_monitor->SetStepLabel(&label.Get()));
}

}  // namespace repos
