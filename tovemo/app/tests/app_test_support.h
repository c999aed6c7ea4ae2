// Shared by the tests of the program's pieces: skinpak.dll as the resource
// instance, and a bounded wait that pumps this thread's messages.
#pragma once

#include <windows.h>

#include <functional>

namespace apptest {

// Runs `step` from this thread's message loop every 20 ms (inside a modal
// loop too) until it answers true or `ms` have passed.
class ThreadTicker {
 public:
  ThreadTicker(std::function<bool()> step, DWORD ms);
  ~ThreadTicker();
  ThreadTicker(const ThreadTicker&) = delete;
  ThreadTicker& operator=(const ThreadTicker&) = delete;
  bool Done() const { return m_done; }

 private:
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR id, DWORD);
  std::function<bool()> m_step;
  DWORD m_deadline;
  UINT_PTR m_timer;
  bool m_done = false;
};

}  // namespace apptest
