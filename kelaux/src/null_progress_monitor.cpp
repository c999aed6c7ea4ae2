/*
 * Holds a cancel request for an operation to poll: SetCancelRequested stores it and
 * GetCancelRequested hands it back.
 */
#include "kelhelpers/component_table.h"
#include "kelhelpers/interfaces.h"
#include "progress_monitors.h"

qvresult NullProgressMonitor::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IProgressMonitor>(this)});
}

qvresult NullProgressMonitor::GetCancelRequested(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_cancel;
  return KEL_OK;
}

qvresult NullProgressMonitor::SetCancelRequested(int32 cancel) {
  // Reduced to 0 or 1, so a caller that passes 2 reads back 1.
  m_cancel = cancel != 0;
  return KEL_OK;
}

qvresult __cdecl NullProgressMonitorConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<NullProgressMonitor>(outer, iid, out);
}
