/*
 * Wraps component creation so that callers get ready-made monitors, statuses and the registrar in
 * owning pointers. Substituting a null monitor for a missing one lets operations report progress
 * without testing for it.
 */
#include "framework_glue.h"

#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"

namespace tovemo {
namespace {

constexpr qvID kNullMonitorCid = KEL_NULL_PROGRESS_MONITOR_CID;
constexpr qvID kSubMonitorCid = KEL_SUB_PROGRESS_MONITOR_CID;
constexpr qvID kOkStatusCid = KEL_OK_STATUS_CID;
constexpr qvID kCancelStatusCid = KEL_CANCEL_STATUS_CID;
constexpr qvID kErrorStatusCid = KEL_ERROR_STATUS_CID;

kelcore::InterfacePtr<IProgressMonitor> NullMonitor() {
  kelcore::InterfacePtr<IProgressMonitor> monitor;
  KEL::CreateByCid(kNullMonitorCid, monitor.Receive());
  return monitor;
}

}  // namespace

kelcore::InterfacePtr<IProgressMonitor> CreateSubMonitor(IProgressMonitor* parent, int32 parentUnits, int32 flags) {
  // Without a parent there is nothing to attach to, so parentUnits and flags are ignored.
  if (!parent) return NullMonitor();
  kelcore::InterfacePtr<ISubProgressMonitor> sub;
  KEL::CreateByCid(kSubMonitorCid, sub.Receive());
  kelcore::InterfacePtr<ISubProgressMonitorInit> init;
  KEL::CheckResult(sub->QueryInterface(ISubProgressMonitorInit::kIID, init.ReceiveVoid()));
  // The sub-monitor must be attached before it is handed out, since this call is what ties it to
  // its parent and its share of the units.
  KEL::CheckResult(init->Attach(parent, parentUnits, flags));
  return kelcore::InterfacePtr<IProgressMonitor>(sub.Get());
}

kelcore::InterfacePtr<IProgressMonitor> MonitorOrNull(IProgressMonitor* monitor) {
  if (monitor) return kelcore::InterfacePtr<IProgressMonitor>(monitor);
  return NullMonitor();
}

void FinishMonitor(kelcore::InterfacePtr<IProgressMonitor>& monitor) {
  // Repeated calls are harmless, because the first one clears the caller's pointer.
  if (!monitor) return;
  monitor->FinishTask();
  monitor.Reset();
}

kelcore::InterfacePtr<IStatus> StatusFromResult(qvresult code) {
  kelcore::InterfacePtr<IStatus> status;
  // Every non-negative code counts as success; the particular value is not kept in the status.
  if (code >= 0) {
    KEL::CreateByCid(kOkStatusCid, status.Receive());
  } else if (code == KEL_E_CANCELLED) {
    // Cancelling has its own status, so it must be tested before the general error branch.
    KEL::CreateByCid(kCancelStatusCid, status.Receive());
  } else {
    KEL::CreateByCid(kErrorStatusCid, status.Receive());
    kelcore::InterfacePtr<IErrorStatusInit> init;
    KEL::CheckResult(status->QueryInterface(IErrorStatusInit::kIID, init.ReceiveVoid()));
    KEL::CheckResult(init->SetCode(code));
  }
  return status;
}

kelcore::InterfacePtr<qvIComponentRegistrar> GetRegistrar() {
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  KEL::CheckResult(KEL_GetRegistrar(registrar.Receive()));
  return registrar;
}

void ShutdownIfStarted(qvIServiceManager* serviceManager) {
  // Lets an exit path call this even when start-up failed before there was a service manager.
  if (serviceManager) KEL_Shutdown(serviceManager);
}

}  // namespace tovemo
