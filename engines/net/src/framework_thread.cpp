/*
 * Wraps a function in a reference-counted runnable and starts it on a joinable thread. The owner
 * keeps its own pointer to the runnable, so Finished can be asked during the run and after it.
 * Join is what ties the thread's end to the owner, and the destructor calls it.
 */
#include "framework_thread.h"

#include <atomic>
#include <utility>

#include "kelhelpers/interfaces.h"
#include "kelhelpers/ref_count.h"
#include "kelhelpers/threads.h"
#include "net_log.h"

namespace net {

class FrameworkThread::Body final : public qvIRunnable {
  KEL_COMPONENT_REFCOUNT(Body)

 public:
  explicit Body(std::function<void()> body) : m_function(std::move(body)) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIRunnable>(this)});
  }
  KEL_METHOD Run() override {
    try {
      m_function();
    } catch (...) {
      // An exception is logged and stops here, so it never leaves Run.
      NET_LOG(NET_LOG_WARNING, "net: a thread ended with 0x%08x", static_cast<unsigned>(KEL::ResultFromException()));
    }
    // Set after a throw as well, so Finished means ended, not succeeded.
    m_finished = true;
    return KEL_OK;
  }
  bool Finished() const { return m_finished; }

 private:
  ~Body() = default;
  std::function<void()> m_function;
  std::atomic<bool> m_finished{false};
};

FrameworkThread::FrameworkThread(std::function<void()> body) {
  m_body = kelcore::InterfacePtr<Body>(new Body(std::move(body)));
  m_thread = kelcore::InterfacePtr<qvIThread>::Adopt(KEL::StartJoinableThread(m_body.Get()));
  KEL::CheckResult(m_thread->GetRuntimeThread(&m_runtime));
}

FrameworkThread::~FrameworkThread() { Join(); }

void FrameworkThread::Join() {
  if (m_joined || !m_thread) return;
  // Marked before the wait, so the destructor's call after an explicit Join does nothing.
  m_joined = true;
  m_thread->Join();
}

bool FrameworkThread::Finished() const { return m_body->Finished(); }

bool FrameworkThread::IsCurrent() const { return m_runtime && KEL_GetCurrentThread() == m_runtime; }

}  // namespace net
