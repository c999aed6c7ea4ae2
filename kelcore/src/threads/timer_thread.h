// The process's timer thread: made at start-up, started by the first armed
// timer, stopped at shutdown. Timers themselves are not built yet, so the
// thread is never started; the object keeps its lock and condition variable
// so start-up and shutdown run their full sequence.
#pragma once

#include "kel/runtime.h"

namespace kel {

class TimerThread {
 public:
  // Null when the lock or the condition variable cannot be made.
  static TimerThread* Create();
  ~TimerThread();
  TimerThread(const TimerThread&) = delete;
  TimerThread& operator=(const TimerThread&) = delete;

  // Wakes and joins the thread when it runs; later timers are refused.
  void Shutdown();

 private:
  TimerThread(KEL_Mutex* lock, KEL_CondVar* wake) : m_lock(lock), m_wake(wake) {}

  KEL_Mutex* m_lock;
  KEL_CondVar* m_wake;
  bool m_shutdown = false;
};

}  // namespace kel
