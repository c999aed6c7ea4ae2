/*
 * Runs a function on a thread of its own, one at a time: Start refuses while a handle is held, and
 * Join waits, then clears it for another Start.
 */
#include "winkit/thread.h"

#include <process.h>

#include "winkit/window_boundary.h"

namespace winkit {

bool Thread::Start(std::function<void()> body, const wchar_t* what, int priority) noexcept {
  if (m_handle || !body) return false;
  try {
    m_body = std::move(body);
  } catch (...) {
    ReportCaughtFailure(what);
    return false;
  }
  m_what = what;
  // _beginthreadex, not CreateThread: the runtime's per-thread data is set up and freed with it.
  uintptr_t thread = _beginthreadex(nullptr, 0, &Thread::Main, this, CREATE_SUSPENDED, nullptr);
  if (!thread) {
    m_body = nullptr;
    return false;
  }
  m_handle = reinterpret_cast<HANDLE>(thread);
  if (priority != THREAD_PRIORITY_NORMAL) SetThreadPriority(m_handle, priority);
  // The thread was created suspended so that the handle and priority are set before the body runs.
  ResumeThread(m_handle);
  return true;
}

void Thread::Join() noexcept {
  if (!m_handle) return;
  WaitForSingleObject(m_handle, INFINITE);
  CloseHandle(m_handle);
  m_handle = nullptr;
  m_body = nullptr;
}

unsigned __stdcall Thread::Main(void* self) {
  Thread* thread = static_cast<Thread*>(self);
  // An exception leaving a thread's entry function would end the process.
  try {
    thread->m_body();
  } catch (...) {
    ReportCaughtFailure(thread->m_what);
  }
  return 0;
}

}  // namespace winkit
