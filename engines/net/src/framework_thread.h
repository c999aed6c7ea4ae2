// A joinable framework thread running one function. The owner joins it, at
// the latest in the destructor; the function must end by itself (the
// owner's stop flag is the usual way).
#pragma once

#include <functional>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/errors.h"

namespace net {

class FrameworkThread {
 public:
  // Starts the thread; a failed start is thrown.
  explicit FrameworkThread(std::function<void()> body);
  ~FrameworkThread();
  FrameworkThread(const FrameworkThread&) = delete;
  FrameworkThread& operator=(const FrameworkThread&) = delete;

  // Waits for the thread to end; later calls return at once.
  void Join();
  // Whether the function has returned.
  bool Finished() const;
  // Whether the caller runs on this thread.
  bool IsCurrent() const;

 private:
  class Body;
  kelcore::InterfacePtr<Body> m_body;
  kelcore::InterfacePtr<qvIThread> m_thread;
  KEL_RuntimeThread* m_runtime = nullptr;
  bool m_joined = false;
};

}  // namespace net
