// Holds a critical section for the life of the holder.
#pragma once

#include <windows.h>

namespace winkit {

class LockScope {
 public:
  explicit LockScope(CRITICAL_SECTION& lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
  ~LockScope() { LeaveCriticalSection(&m_lock); }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;

 private:
  CRITICAL_SECTION& m_lock;
};

}  // namespace winkit
