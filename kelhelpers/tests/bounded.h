// Runs work on another thread whose end the test waits for with a bound, so
// a lock bug fails the test instead of hanging it (a stuck thread is left
// behind, with whatever it uses).
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

inline std::future<void> StartDetached(std::function<void()> work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([work, done] {
    work();
    done->set_value();
  }).detach();
  return finished;
}

inline bool FinishesWithin(std::chrono::milliseconds limit, std::function<void()> work) {
  return StartDetached(std::move(work)).wait_for(limit) == std::future_status::ready;
}
