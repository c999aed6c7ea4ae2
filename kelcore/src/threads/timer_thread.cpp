#include "threads/timer_thread.h"

#include <new>

namespace kel {

TimerThread* TimerThread::Create() {
  KEL_Mutex* lock = KEL_MutexCreate();
  KEL_CondVar* wake = lock ? KEL_CondVarCreate(lock) : nullptr;
  TimerThread* thread = wake ? new (std::nothrow) TimerThread(lock, wake) : nullptr;
  if (!thread) {
    if (wake) KEL_CondVarDestroy(wake);
    if (lock) KEL_MutexDestroy(lock);
  }
  return thread;
}

TimerThread::~TimerThread() {
  KEL_CondVarDestroy(m_wake);
  KEL_MutexDestroy(m_lock);
}

void TimerThread::Shutdown() {
  KEL_MutexLock(m_lock);
  m_shutdown = true;
  KEL_CondVarNotifyAll(m_wake);
  KEL_MutexUnlock(m_lock);
}

}  // namespace kel
