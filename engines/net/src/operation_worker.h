// One framework thread that runs the node's requests in order. It starts
// with the first request; Stop drops what is still queued, raises the stop
// flag the running request watches, and joins the thread.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

#include "framework_thread.h"
#include "monitor.h"

namespace net {

class OperationWorker {
 public:
  using Job = std::function<void(const std::atomic<bool>& stop)>;

  OperationWorker() = default;
  ~OperationWorker() { Stop(); }
  OperationWorker(const OperationWorker&) = delete;
  OperationWorker& operator=(const OperationWorker&) = delete;

  // Queues a job; false once stopped. A thread that cannot start is thrown.
  bool Post(Job job);
  void Stop();

 private:
  void Work();

  Monitor m_monitor;
  std::deque<Job> m_jobs;
  std::atomic<bool> m_stop{false};
  std::unique_ptr<FrameworkThread> m_thread;
};

}  // namespace net
