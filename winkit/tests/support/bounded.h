// Runs work on a thread of its own whose end the test waits for with a
// bound, so a lock bug fails the test instead of hanging it.
//
// The thread is never detached. The MinGW runtime's pthread_detach of a
// thread that has already returned hands its record back for reuse while
// the thread's exit still writes to it; the next thread started then gets
// that record zeroed and ends without running its work. A thread that ended
// is joined; one still running at the bound is left behind, with whatever
// it uses: give it shared ownership (copies, reference-counted pointers)
// rather than references into the test.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

class BoundedRun {
 public:
  explicit BoundedRun(std::function<void()> work) {
    auto done = std::make_shared<std::promise<void>>();
    m_finished = done->get_future();
    m_thread = std::thread([work = std::move(work), done] {
      work();
      done->set_value();
    });
  }
  BoundedRun(const BoundedRun&) = delete;
  BoundedRun& operator=(const BoundedRun&) = delete;

  // Whether the work ended within `limit` (it may still end later).
  bool WaitFor(std::chrono::milliseconds limit) {
    return m_finished.wait_for(limit) == std::future_status::ready;
  }

  ~BoundedRun() {
    if (m_finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      m_thread.join();
    } else {
      new std::thread(std::move(m_thread));  // still running: left behind, joinable
    }
  }

 private:
  std::thread m_thread;
  std::future<void> m_finished;
};

inline bool FinishesWithin(std::chrono::milliseconds limit, std::function<void()> work) {
  BoundedRun run(std::move(work));
  return run.WaitFor(limit);
}
