// A native thread running one function: the loaders of pictures and images
// start theirs with it. Nothing thrown leaves its start routine; a failure
// that escapes the function is reported ("<what> failed (0x8007000E)", see
// ReportCaughtFailure) and ends the thread. The owner joins it, at the
// latest in the destructor; the function must end by itself (the owner's
// stop flag or event is the usual way).
#pragma once

#include <windows.h>

#include <functional>

namespace winkit {

class Thread {
 public:
  Thread() = default;
  ~Thread() { Join(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `body` at `priority` (as SetThreadPriority takes it); `what`
  // names the thread in a failure's report and must outlive it. False when
  // it is running already or the thread cannot be made.
  bool Start(std::function<void()> body, const wchar_t* what, int priority = THREAD_PRIORITY_NORMAL) noexcept;
  // Waits for the thread to end and closes it; later calls return at once.
  void Join() noexcept;
  bool Running() const { return m_handle != nullptr; }

 private:
  static unsigned __stdcall Main(void* self);

  HANDLE m_handle = nullptr;
  std::function<void()> m_body;
  const wchar_t* m_what = L"winkit: a thread";
};

}  // namespace winkit
