// One task on a progress monitor (which may be null): started with its
// units, each step a cancellation point, finished on every way out.
#pragma once

#include "kelaux/progress_monitor.h"
#include "kelhelpers/errors.h"

namespace repos {

class MonitorTask {
 public:
  MonitorTask(IProgressMonitor* monitor, int32 units);
  ~MonitorTask();
  MonitorTask(const MonitorTask&) = delete;
  MonitorTask& operator=(const MonitorTask&) = delete;

  // Reports units, then throws KEL_E_CANCELLED when a cancel was asked for.
  void Worked(int32 units);
  void CheckCancel();
  void StepLabel(const char* text);
  IProgressMonitor* Monitor() const { return m_monitor; }

 private:
  IProgressMonitor* m_monitor;
};

}  // namespace repos
