/*
 * Passes progress reports on to the splash window and keeps the last task and step labels, so that
 * a change of one can be shown together with the other. The object counts its references, starting
 * with one for the caller of Create, and deletes itself at the last Release. The label methods
 * turn exceptions into result codes.
 */
#include "splash_monitor.h"

#include "kelhelpers/errors.h"
#include "splash_window.h"
#include "string_helpers.h"

namespace tovemo {
namespace {

std::wstring Wide(const qvStringContainer* label) {
  if (!label) return std::wstring();
  return KelStringToNewCString(*label);
}

}  // namespace

SplashMonitor* SplashMonitor::Create(SplashWindow& splash) { return new SplashMonitor(splash); }

qvresult SplashMonitor::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (iid != IProgressMonitor::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  AddRef();
  *out = static_cast<IProgressMonitor*>(this);
  return KEL_OK;
}

uint32 SplashMonitor::AddRef() { return static_cast<uint32>(KEL_AtomicIncrement(&m_refs)); }

uint32 SplashMonitor::Release() {
  const int32 count = KEL_AtomicDecrement(&m_refs);
  if (count == 0) {
    // With the count back at 1, a paired AddRef and Release during destruction goes to 2 and back
    // to 1, and does not delete again.
    KEL_AtomicSet(&m_refs, 1);
    delete this;
  }
  return static_cast<uint32>(count);
}

qvresult SplashMonitor::GetCancelRequested(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_cancel ? 1 : 0;
  return KEL_OK;
}

qvresult SplashMonitor::SetCancelRequested(int32 cancel) {
  // The flag outlives StartTask and FinishTask; only another call here resets it.
  m_cancel = cancel != 0;
  return KEL_OK;
}

qvresult SplashMonitor::StartTask(const qvStringContainer* label, int32 totalUnits) {
  try {
    m_splash.StartTask(totalUnits);
    m_taskLabel = Wide(label);
    m_stepLabel.clear();
    m_splash.ShowLabels(m_taskLabel, m_stepLabel);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult SplashMonitor::SetTaskLabel(const qvStringContainer* label) {
  try {
    std::wstring text = Wide(label);
    // A repeated label makes no call to the splash.
    if (text != m_taskLabel) {
      m_taskLabel = text;
      m_splash.ShowLabels(m_taskLabel, m_stepLabel);
    }
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult SplashMonitor::SetStepLabel(const qvStringContainer* label) {
  try {
    std::wstring text = Wide(label);
    if (text != m_stepLabel) {
      m_stepLabel = text;
      m_splash.ShowLabels(m_taskLabel, m_stepLabel);
    }
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult SplashMonitor::AddProgress(int32 units) {
  m_splash.AddProgress(units);
  return KEL_OK;
}

qvresult SplashMonitor::FinishTask() {
  m_taskLabel.clear();
  m_stepLabel.clear();
  m_splash.FinishTask();
  return KEL_OK;
}

}  // namespace tovemo
