// The native thread of the loaders: its body runs at the priority asked
// for, a failure thrown out of it ends only the thread, and a joined
// thread can be started again.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "winkit/thread.h"

TEST(Thread, RunsItsBodyAtItsPriorityAndSurvivesAThrow) {
  std::atomic<int> priority{THREAD_PRIORITY_ERROR_RETURN};
  std::atomic<bool> release{false};
  winkit::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&] {
        priority = GetThreadPriority(GetCurrentThread());
        while (!release) Sleep(1);
      },
      L"winkit-test: a waiting thread", THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_TRUE(thread.Running());
  EXPECT_FALSE(thread.Start([] {}, L"winkit-test: a second start"));  // one body at a time
  release = true;
  thread.Join();
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(priority, THREAD_PRIORITY_BELOW_NORMAL);

  std::atomic<int> runs{0};
  ASSERT_TRUE(thread.Start(
      [&] {
        ++runs;
        throw std::runtime_error("a loader's failure");
      },
      L"winkit-test: a throwing thread"));
  thread.Join();
  ASSERT_TRUE(thread.Start([&] { ++runs; }, L"winkit-test: the thread again"));
  thread.Join();
  EXPECT_EQ(runs, 2);
}
