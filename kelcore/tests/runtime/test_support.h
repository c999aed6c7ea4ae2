// Small helpers for the runtime tests: a joinable runtime thread running a
// lambda, and a bounded wait so a broken primitive fails instead of hanging.
#pragma once

#include <functional>
#include <utility>

#include "kelcore.h"

class TestThread {
 public:
  explicit TestThread(std::function<void()> body, int32 priority = KEL_PRIORITY_NORMAL)
      : m_body(std::move(body)) {
    m_thread = KEL_CreateThread(KEL_USER_THREAD, &TestThread::Run, this, priority,
                                KEL_GLOBAL_THREAD, KEL_JOINABLE_THREAD, 0);
  }
  ~TestThread() { Join(); }
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;

  bool Started() const { return m_thread != nullptr; }
  KEL_Status Join() {
    if (!m_thread) return -1;
    KEL_Status st = KEL_JoinThread(m_thread);
    m_thread = nullptr;
    return st;
  }

 private:
  static void __cdecl Run(void* self) { static_cast<TestThread*>(self)->m_body(); }
  std::function<void()> m_body;
  KEL_RuntimeThread* m_thread = nullptr;
};

// Polls `done` every few milliseconds for at most `ms`; true when it became true.
inline bool WaitUntil(const std::function<bool()>& done, uint32 ms = 5000) {
  KEL_Interval start = KEL_IntervalNow();
  KEL_Interval limit = KEL_MillisecondsToInterval(ms);
  while (!done()) {
    if (static_cast<KEL_Interval>(KEL_IntervalNow() - start) > limit) return false;
    KEL_Sleep(KEL_MillisecondsToInterval(2));
  }
  return true;
}

// Reads an int32 shared with other threads.
inline int32 AtomicRead(int32* v) { return KEL_AtomicAdd(v, 0); }
