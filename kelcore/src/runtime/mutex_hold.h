// Holds a runtime mutex for a scope. A null mutex (a table made without
// one) is not locked.
#pragma once

#include "kel/runtime.h"

namespace kelcore {

class MutexHold {
 public:
  explicit MutexHold(KEL_Mutex* lock) : m_lock(lock) {
    if (m_lock) KEL_MutexLock(m_lock);
  }
  ~MutexHold() {
    if (m_lock) KEL_MutexUnlock(m_lock);
  }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  KEL_Mutex* m_lock;
};

}  // namespace kelcore
