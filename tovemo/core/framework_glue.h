// One-line routines over kelaux's components that the operations and the
// program entry share: sub-progress monitors, the null monitor, finishing a
// monitor and a result code as a status. Failures are thrown (KEL::ComError).
#pragma once

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/progress_monitor.h"
#include "kelaux/status.h"

namespace tovemo {

// Without a parent a NullProgressMonitor; else a SubProgressMonitor attached
// to `parent` for `parentUnits` of its units with `flags`.
kelcore::InterfacePtr<IProgressMonitor> CreateSubMonitor(IProgressMonitor* parent, int32 parentUnits, int32 flags);
// `monitor` itself (a new reference), or a new NullProgressMonitor.
kelcore::InterfacePtr<IProgressMonitor> MonitorOrNull(IProgressMonitor* monitor);
// FinishTask (its failure ignored), then the reference released and cleared.
void FinishMonitor(kelcore::InterfacePtr<IProgressMonitor>& monitor);
// >= 0: an OKStatus; 0x80460065: a CancelStatus; any other code an
// ErrorStatus carrying it.
kelcore::InterfacePtr<IStatus> StatusFromResult(qvresult code);
kelcore::InterfacePtr<qvIComponentRegistrar> GetRegistrar();
// KEL_Shutdown when the framework was started (`serviceManager` not null).
void ShutdownIfStarted(qvIServiceManager* serviceManager);

}  // namespace tovemo
