// Bounded waits for tests of code that runs on windows and event queues: a
// plain message loop ended by a deadline and a worker thread whose end is
// awaited with a limit (the pumps are the shared ones, pump.h).
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "pump.h"

namespace loops {

inline bool& TimedOut() {
  thread_local bool timedOut = false;
  return timedOut;
}

inline void CALLBACK QuitAtDeadline(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  TimedOut() = true;
  PostQuitMessage(0);
}

// The program's ordinary loop: GetMessage and DispatchMessage until WM_QUIT.
// A thread timer posts WM_QUIT after `limitMs`; true when something else
// ended the loop first.
inline bool RunMessageLoop(UINT limitMs) {
  TimedOut() = false;
  const UINT_PTR deadline = SetTimer(nullptr, 0, limitMs, QuitAtDeadline);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (!TimedOut()) KillTimer(nullptr, deadline);
  return !TimedOut();
}

// A worker whose end is awaited for a bounded time. One that still hangs
// when the worker goes out of scope ends the process: it may hold locks that
// the rest of the test (and the framework's shutdown) would wait for.
class Worker {
 public:
  explicit Worker(std::function<void()> body) : m_state(std::make_shared<State>()) {
    m_thread = std::thread([state = m_state, body = std::move(body)] {
      body();
      std::lock_guard<std::mutex> hold(state->m_lock);
      state->m_done = true;
      state->m_changed.notify_all();
    });
  }
  ~Worker() {
    if (!m_thread.joinable() || Finish(5000)) return;
    fprintf(stderr, "a worker thread never finished\n");
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  bool Done() {
    std::lock_guard<std::mutex> hold(m_state->m_lock);
    return m_state->m_done;
  }
  // Waits up to `limitMs` (pumping this thread's messages meanwhile when
  // `pump` is set); joins and answers true when the body returned.
  bool Finish(DWORD limitMs, bool pump = false) {
    bool done;
    if (pump) {
      done = testsupport::PumpUntil([this] { return Done(); }, limitMs);
    } else {
      std::unique_lock<std::mutex> hold(m_state->m_lock);
      done = m_state->m_changed.wait_for(hold, std::chrono::milliseconds(limitMs), [this] { return m_state->m_done; });
    }
    if (done && m_thread.joinable()) m_thread.join();
    return done;
  }

 private:
  struct State {
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
  };
  std::shared_ptr<State> m_state;
  std::thread m_thread;
};

// Ends the process when it is still armed after `limitMs`: for tests whose
// own thread may block in the code under test, so that a hang fails at once.
class Watchdog {
 public:
  Watchdog(DWORD limitMs, const char* what) : m_disarmed(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    m_thread = std::thread([disarmed = m_disarmed, limitMs, what] {
      if (WaitForSingleObject(disarmed, limitMs) == WAIT_OBJECT_0) return;
      fprintf(stderr, "still waiting after %lu ms: %s\n", static_cast<unsigned long>(limitMs), what);
      fflush(stdout);
      fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    });
  }
  ~Watchdog() {
    SetEvent(m_disarmed);
    m_thread.join();
    CloseHandle(m_disarmed);
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  HANDLE m_disarmed;
  std::thread m_thread;
};

}  // namespace loops
