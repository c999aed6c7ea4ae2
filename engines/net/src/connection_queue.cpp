/*
 * Hands tasks from enqueue to a fixed set of worker threads through one deque guarded by
 * m_monitor. Producers waiting for room and workers waiting for tasks share that monitor, so each
 * change wakes them all.
 */
#include "connection_queue.h"

namespace net {

ConnectionQueue::ConnectionQueue(size_t threads, size_t capacity) : m_capacity(capacity) {
  try {
    for (size_t i = 0; i < threads; ++i) m_threads.emplace_back(new FrameworkThread([this] { Work(); }));
  } catch (...) {
    // The destructor does not run for a throwing constructor, so the threads already started are
    // joined here.
    shutdown();
    throw;
  }
}

void ConnectionQueue::enqueue(std::function<void()> task) {
  Monitor::Hold hold(m_monitor);
  while (m_tasks.size() >= m_capacity && !m_shutdown) m_monitor.Wait(1000);
  m_tasks.push_back(std::move(task));
  m_monitor.NotifyAll();
}

void ConnectionQueue::shutdown() {
  {
    Monitor::Hold hold(m_monitor);
    m_shutdown = true;
    m_monitor.NotifyAll();
  }
  for (auto& thread : m_threads) thread->Join();
}

void ConnectionQueue::Work() {
  for (;;) {
    std::function<void()> task;
    {
      Monitor::Hold hold(m_monitor);
      while (m_tasks.empty() && !m_shutdown) m_monitor.Wait(1000);
      // Reached with an empty queue only after shutdown; queued tasks come first.
      if (m_tasks.empty()) return;
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
      m_monitor.NotifyAll();
    }
    // Runs outside the monitor, so other threads can queue and take tasks meanwhile.
    task();
  }
}

}  // namespace net
