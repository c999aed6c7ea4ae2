/*
 * Takes and releases locks through a pointer to the caller's handle variable, which is read afresh
 * at each use. m_held is tested before the core call and changed after it, so a throw for misuse
 * or a null handle leaves the flag as it was.
 */
#include "kelhelpers/guards.h"

#include "kelhelpers/boundary.h"

namespace KEL {

namespace {
template <class Handle>
Handle* Present(Handle* const* variable) {
  if (!*variable) ThrowComError(KEL_E_POINTER);
  return *variable;
}
}  // namespace

void MutexGuard::Lock() {
  if (m_held) throw LockError();
  KEL_MutexLock(Present(m_handle));
  m_held = true;
}

void MutexGuard::Unlock() {
  if (!m_held) throw LockError();
  KEL_MutexUnlock(Present(m_handle));
  m_held = false;
}

void MutexGuard::UnlockIfHeld() noexcept {
  if (!m_held) return;
  try {
    Unlock();
  } catch (...) {
    // The handle went away while held: nothing is left to unlock.
    ReportException("kelhelpers", "unlocking a held mutex");
    // Unlock threw before it reached its own clearing of the flag; without this the destructor
    // would try again and report the failure twice.
    m_held = false;
  }
}

void MonitorGuard::Enter() {
  if (m_held) throw LockError();
  KEL_MonitorEnter(Present(m_handle));
  m_held = true;
}

void MonitorGuard::Exit() {
  if (!m_held) throw LockError();
  KEL_MonitorExit(Present(m_handle));
  m_held = false;
}

void MonitorGuard::Wait() {
  if (!m_held) throw LockError();
  // m_held stays true across the wait, so a later Exit still passes its check.
  KEL_MonitorWait(Present(m_handle), KEL_INTERVAL_NO_TIMEOUT);
}

void MonitorGuard::NotifyAll() {
  if (!m_held) throw LockError();
  KEL_MonitorNotifyAll(Present(m_handle));
}

void MonitorGuard::ExitIfHeld() noexcept {
  if (!m_held) return;
  try {
    Exit();
  } catch (...) {
    ReportException("kelhelpers", "leaving a held monitor");
    m_held = false;
  }
}

void DestroyKelMutex(KEL_Mutex*& handle) {
  if (!handle) return;
  KEL_MutexDestroy(handle);
  // A second call now does nothing, and a guard on this variable throws instead of using a dead
  // handle.
  handle = nullptr;
}

void DestroyKelCondVar(KEL_CondVar*& handle) {
  if (!handle) return;
  KEL_CondVarDestroy(handle);
  handle = nullptr;
}

void DestroyKelMonitor(KEL_Monitor*& handle) {
  if (!handle) return;
  KEL_MonitorDestroy(handle);
  handle = nullptr;
}

}  // namespace KEL
