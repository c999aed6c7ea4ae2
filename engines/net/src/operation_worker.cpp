/*
 * Queues jobs and runs them one by one on a thread that the first Post starts.
 */
#include "operation_worker.h"

#include <utility>

namespace net {

bool OperationWorker::Post(Job job) {
  Monitor::Hold hold(m_monitor);
  if (m_stop) return false;
  if (!m_thread) m_thread.reset(new FrameworkThread([this] { Work(); }));
  m_jobs.push_back(std::move(job));
  m_monitor.NotifyAll();
  return true;
}

void OperationWorker::Stop() {
  std::unique_ptr<FrameworkThread> thread;
  {
    Monitor::Hold hold(m_monitor);
    m_stop = true;
    m_jobs.clear();
    m_monitor.NotifyAll();
    thread.swap(m_thread);
  }
  // Joined without the monitor, which Work needs in order to see the flag and return.
  if (thread) thread->Join();
}

void OperationWorker::Work() {
  for (;;) {
    Job job;
    {
      Monitor::Hold hold(m_monitor);
      while (m_jobs.empty() && !m_stop) m_monitor.Wait(1000);
      if (m_stop) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    // Run without the monitor, so Post and Stop are not held up by a long job.
    job(m_stop);
  }
}

}  // namespace net
