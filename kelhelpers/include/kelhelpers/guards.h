// Scoped guards over the core library's mutexes and monitors. A guard refers
// to the variable holding the handle, so a handle made later or already
// destroyed (the variable cleared) is seen at each use. Guards are not
// recursive: locking a held guard or unlocking a free one throws
// KEL::LockError without calling the core library; a cleared handle variable
// throws 0x80004003. The destructors release a held lock and never throw.
#pragma once

#include "kelhelpers/errors.h"

namespace KEL {

class MutexGuard {
 public:
  explicit MutexGuard(KEL_Mutex* const& handle) : m_handle(&handle) {}
  ~MutexGuard() { UnlockIfHeld(); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

  void Lock();
  void Unlock();
  void UnlockIfHeld() noexcept;
  bool Held() const { return m_held; }

 private:
  KEL_Mutex* const* m_handle;
  bool m_held = false;
};

class MonitorGuard {
 public:
  explicit MonitorGuard(KEL_Monitor* const& handle) : m_handle(&handle) {}
  ~MonitorGuard() { ExitIfHeld(); }
  MonitorGuard(const MonitorGuard&) = delete;
  MonitorGuard& operator=(const MonitorGuard&) = delete;

  void Enter();
  void Exit();
  void Wait();  // without a time-out
  void NotifyAll();
  void ExitIfHeld() noexcept;
  bool Held() const { return m_held; }

 private:
  KEL_Monitor* const* m_handle;
  bool m_held = false;
};

// Destroy the handle in `handle` and clear it; a null variable is left alone.
void DestroyKelMutex(KEL_Mutex*& handle);
void DestroyKelCondVar(KEL_CondVar*& handle);
void DestroyKelMonitor(KEL_Monitor*& handle);

}  // namespace KEL
