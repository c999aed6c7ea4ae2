/*
 * Reports a nested piece of work to a parent monitor as a fixed share of the parent's units.
 * Attach sets the parent and the share, StartTask works out the scale, AddProgress passes on whole
 * parent units, and FinishTask sends what is left of the share. Labels and cancel requests go to
 * the parent as well, with the flags deciding how step labels are treated.
 */
#include "kelhelpers/component_table.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/progress.h"
#include "progress_monitors.h"

SubProgressMonitor::~SubProgressMonitor() {
  if (m_parent) m_parent->Release();
}

qvresult SubProgressMonitor::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out,
                               {KEL::Iface<ISubProgressMonitor>(this), KEL::Iface<IProgressMonitor>(this),
                                KEL::Iface<ISubProgressMonitorInit>(this)});
}

qvresult SubProgressMonitor::Attach(IProgressMonitor* parent, int32 parentUnits, int32 flags) {
  // The new parent gains its reference before the old one loses its own: attaching the same parent
  // again could otherwise destroy it in between. A null parent just detaches.
  if (parent) parent->AddRef();
  if (m_parent) m_parent->Release();
  m_parent = parent;
  m_parentUnits = parentUnits;
  m_flags = flags;
  return KEL_OK;
}

qvresult SubProgressMonitor::GetFlags(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_flags;
  return KEL_OK;
}

qvresult SubProgressMonitor::SetFlags(int32 flags) {
  m_flags = flags;
  return KEL_OK;
}

qvresult SubProgressMonitor::GetCancelRequested(int32* out) {
  if (!out) return KEL_E_POINTER;
  try {
    *out = KEL::CancelRequested(m_parent) ? 1 : 0;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult SubProgressMonitor::SetCancelRequested(int32 cancel) {
  if (!m_parent) return KEL_E_POINTER;
  return m_parent->SetCancelRequested(cancel != 0);
}

qvresult SubProgressMonitor::SetTaskLabel(const qvStringContainer* label) {
  if (!m_parent) return KEL_E_POINTER;
  return m_parent->SetTaskLabel(label);
}

qvresult SubProgressMonitor::StartTask(const qvStringContainer* label, int32 totalUnits) {
  if (!label) return KEL_E_POINTER;
  try {
    // Only the outermost task sets scale and label; nested ones merely deepen the count, which
    // FinishTask must bring back down.
    if (++m_depth > 1) return KEL_OK;
    // With 10 parent units and a total of 4, each unit is worth 2.5. A total of zero or less gives
    // scale 0, leaving the whole share to FinishTask.
    m_scale = totalUnits > 0 ? static_cast<double>(m_parentUnits) / totalUnits : 0.0;
    if ((m_flags & KEL_SUBPROGRESS_PREFIX_TASK) && label != &m_mainLabel.Get()) {
      KEL::CheckResult(KEL_StringCopy(m_mainLabel.Ptr(), label));
    }
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult SubProgressMonitor::AddProgress(int32 units) {
  // Progress counts only at depth 1, so units from nested tasks are dropped, as is progress once
  // the share is used up.
  if (m_usedUnits >= m_parentUnits || m_depth != 1) return KEL_OK;
  // The fraction is carried over, since the parent takes whole units. At scale 2.5, a first unit
  // sends 2 and keeps 0.5; a second makes 3.0 and sends 3.
  double x = units * m_scale + m_carry;
  int32 n = static_cast<int32>(x);
  if (n != 0) {
    if (!m_parent) return KEL_E_POINTER;
    qvresult rv = m_parent->AddProgress(n);
    // Leaving before the totals and the carry change means a failed step can be repeated without
    // losing units.
    if (KEL_FAILED(rv)) return rv;
    m_usedUnits += n;
  }
  m_carry = x - n;
  return KEL_OK;
}

// Throws on failure, so callers need a try block, as SetStepLabel and FinishTask have.
void SubProgressMonitor::SendStepLabel(const qvStringContainer& label) {
  if (m_flags & KEL_SUBPROGRESS_NO_STEP_LABELS) return;
  if (!m_parent) KEL::ThrowComError(KEL_E_POINTER);
  KEL::LocalString text;
  if ((m_flags & KEL_SUBPROGRESS_PREFIX_TASK) && m_mainLabel.Length() > 0) {
    KEL::CheckResult(KEL_StringCopy(text.Ptr(), &m_mainLabel.Get()));
    // Replacing zero characters at the end appends: "Copy" and "a.txt" become "Copy a.txt".
    KEL::CheckResult(KEL_StringReplace(text.Ptr(), text.Length(), 0, " ", 1));
    KEL::CheckResult(
        KEL_StringReplace(text.Ptr(), text.Length(), 0, KEL_StringGetBuffer(&label), KEL_StringGetLength(&label)));
  } else {
    KEL::CheckResult(KEL_StringCopy(text.Ptr(), &label));
  }
  KEL::CheckResult(m_parent->SetStepLabel(text.Ptr()));
}

qvresult SubProgressMonitor::SetStepLabel(const qvStringContainer* label) {
  if (!label) return KEL_E_POINTER;
  try {
    SendStepLabel(*label);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult SubProgressMonitor::FinishTask() {
  // A finish without a start is ignored, which keeps the depth from going negative.
  if (m_depth == 0) return KEL_OK;
  if (--m_depth > 0) return KEL_OK;
  try {
    int32 rest = m_parentUnits - m_usedUnits;
    if (rest > 0) {
      if (!m_parent) return KEL_E_POINTER;
      KEL::CheckResult(m_parent->AddProgress(rest));
    }
    KEL::LocalString empty;
    SendStepLabel(empty.Get());
    // A later task starts with the full share again; otherwise AddProgress would refuse its units
    // at once.
    m_usedUnits = 0;
    m_carry = 0;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult __cdecl SubProgressMonitorConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<SubProgressMonitor>(outer, iid, out);
}
