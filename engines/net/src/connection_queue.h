// The local connection's accepted connections, served on framework
// threads. The queue is bounded: while it is full the server stops
// accepting (the system's listen backlog holds, then refuses, the next
// ones).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "framework_thread.h"
#include "http_server.h"
#include "monitor.h"

namespace net {

class ConnectionQueue final : public httplib::TaskQueue {
 public:
  // Starts `threads` threads; a failed start is thrown.
  ConnectionQueue(size_t threads, size_t capacity);
  ~ConnectionQueue() override { shutdown(); }

  // Waits while the queue is full.
  void enqueue(std::function<void()> task) override;
  // Every queued connection is still served (and so closed) before the
  // threads end.
  void shutdown() override;

 private:
  void Work();

  const size_t m_capacity;
  Monitor m_monitor;
  std::deque<std::function<void()>> m_tasks;
  bool m_shutdown = false;
  std::vector<std::unique_ptr<FrameworkThread>> m_threads;
};

}  // namespace net
