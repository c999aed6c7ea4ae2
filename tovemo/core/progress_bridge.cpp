/*
 * Carries an operation's progress to a window as messages and keeps the cancel flag, latest label
 * and final status for both sides. Those fields are shared between threads and are read and
 * written under the mutex. Labels are stored first and then announced, so the window can fetch the
 * text with LabelText. Messages go out after the lock is released, since a handler on another
 * thread that calls back into the bridge would otherwise deadlock.
 */
#include "progress_bridge.h"

#include <utility>

#include "kelhelpers/guards.h"
#include "kelhelpers/interfaces.h"
#include "shell_messages.h"
#include "string_helpers.h"
#include "winkit/posted_records.h"

namespace tovemo {

ProgressBridge::ProgressBridge(HWND target, bool synchronous) : m_target(target), m_synchronous(synchronous) {
  m_mutex = KEL_MutexCreate();
  if (!m_mutex) KEL::ThrowFailure();
}

ProgressBridge::~ProgressBridge() {
  // The status is released while the mutex still exists.
  m_status.Reset();
  KEL::DestroyKelMutex(m_mutex);
}

qvresult ProgressBridge::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out,
                               {KEL::Iface<IProgressMonitor>(this), KEL::Iface<IOperationListener>(this)});
}

qvresult ProgressBridge::GetCancelRequested(int32* out) {
  if (!out) return KEL_E_POINTER;
  try {
    *out = CancelRequested() ? 1 : 0;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ProgressBridge::SetCancelRequested(int32 cancel) {
  // Exceptions are caught here and in the other interface methods, so callers see only result
  // codes.
  try {
    KEL::MutexGuard hold(m_mutex);
    hold.Lock();
    m_cancel = cancel != 0;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

bool ProgressBridge::CancelRequested() {
  KEL::MutexGuard hold(m_mutex);
  hold.Lock();
  return m_cancel;
}

HWND ProgressBridge::Target() {
  KEL::MutexGuard hold(m_mutex);
  hold.Lock();
  return m_target;
}

// Later messages are dropped, but labels, the cancel flag and the status are still recorded.
void ProgressBridge::ClearTarget() {
  KEL::MutexGuard hold(m_mutex);
  hold.Lock();
  m_target = nullptr;
}

std::wstring ProgressBridge::LabelText() {
  KEL::MutexGuard hold(m_mutex);
  hold.Lock();
  return m_label;
}

void ProgressBridge::SendLabel(UINT message, WPARAM wParam, const qvStringContainer* label) {
  std::wstring text;
  // Converted before the lock is taken, to keep the locked part short. A null label leaves the
  // text empty and so clears the previous one.
  if (label) text = KelStringToNewCString(*label);
  HWND target;
  {
    KEL::MutexGuard hold(m_mutex);
    hold.Lock();
    // After the swap `text` holds the old label, which is freed only after the lock is gone.
    m_label.swap(text);
    target = m_target;
  }
  // SendMessageW returns once the window has handled the message, so the calling thread cannot
  // replace the label before the window had its chance to read it.
  if (target) SendMessageW(target, message, wParam, 0);
}

qvresult ProgressBridge::StartTask(const qvStringContainer* label, int32 totalUnits) {
  try {
    SendLabel(WM_PROGRESSSTARTTASK, static_cast<WPARAM>(totalUnits), label);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ProgressBridge::SetTaskLabel(const qvStringContainer* label) {
  try {
    SendLabel(WM_PROGRESSTASKLABEL, 0, label);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ProgressBridge::SetStepLabel(const qvStringContainer* label) {
  try {
    SendLabel(WM_PROGRESSSTEPLABEL, 0, label);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ProgressBridge::AddProgress(int32 units) {
  try {
    HWND target = Target();
    if (target) SendMessageW(target, WM_PROGRESSADD, static_cast<WPARAM>(units), 0);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

void ProgressBridge::Finish() {
  HWND target;
  {
    KEL::MutexGuard hold(m_mutex);
    hold.Lock();
    // FinishTask and OnDone both end up here. The flag is tested and set under one lock, so only
    // the first of them sends the message, even if they arrive together.
    if (m_finishSent) return;
    m_finishSent = true;
    target = m_target;
  }
  if (!target) return;
  // The message names this bridge, so a sink acts only on its own finish.
  if (m_synchronous) {
    // The call waits for the handler, so the bridge can be named by a plain pointer.
    winkit::SendPointer(target, WM_PROGRESSFINISH, 0, this);
  } else {
    // A posted message is handled after this call has returned, when the caller may have let go of
    // the bridge, hence PostReference.
    winkit::PostReference(target, WM_PROGRESSFINISH, 0, static_cast<IProgressMonitor*>(this));
  }
}

qvresult ProgressBridge::FinishTask() {
  try {
    Finish();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ProgressBridge::OnDone(IStatus* status) {
  try {
    kelcore::InterfacePtr<IStatus> held(status);
    {
      KEL::MutexGuard hold(m_mutex);
      hold.Lock();
      // Stored before Finish, so a window that handles the finish message finds the status through
      // HeldStatus. The swap leaves the previous status in `held`, to be released outside the
      // lock.
      std::swap(m_status, held);
    }
    held.Reset();
    Finish();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

kelcore::InterfacePtr<IStatus> ProgressBridge::HeldStatus() {
  KEL::MutexGuard hold(m_mutex);
  hold.Lock();
  // The returned pointer takes its own reference under the lock, so a later OnDone cannot release
  // the status the caller is using.
  return m_status;
}

}  // namespace tovemo
