/*
 * Tests the re-entrant monitor, which combines a lock with waiting and notification. A second
 * thread tries to enter, exit, wait or notify while the main thread holds the monitor once or
 * twice. The status codes show who owns it: 0 for the owner, -1 for others.
 */
#include <gtest/gtest.h>

#include "test_support.h"

namespace {
struct Monitor : ::testing::Test {
  void SetUp() override { ASSERT_NE(m_mon = KEL_MonitorCreate(), nullptr); }
  void TearDown() override { KEL_MonitorDestroy(m_mon); }
  KEL_Monitor* m_mon = nullptr;
};
}  // namespace

TEST_F(Monitor, ReentersAndUnlocksWhenTheCountReturnsToZero) {
  KEL_MonitorEnter(m_mon);
  KEL_MonitorEnter(m_mon);
  EXPECT_EQ(KEL_MonitorExit(m_mon), 0);
  // Still held once: another thread cannot get in yet.
  int32 entered = 0;
  TestThread t([&] {
    KEL_MonitorEnter(m_mon);
    KEL_AtomicSet(&entered, 1);
    KEL_MonitorExit(m_mon);
  });
  KEL_Sleep(KEL_MillisecondsToInterval(50));
  EXPECT_EQ(AtomicRead(&entered), 0);
  EXPECT_EQ(KEL_MonitorExit(m_mon), 0);
  EXPECT_TRUE(WaitUntil([&] { return AtomicRead(&entered) == 1; }));
  t.Join();
  EXPECT_EQ(KEL_MonitorExit(m_mon), -1);  // no longer the owner
}

TEST_F(Monitor, OnlyTheOwnerMayExitWaitOrNotify) {
  KEL_MonitorEnter(m_mon);
  // Zero means success, so each -1 below must have been returned by its call.
  KEL_Status exitRv = 0, waitRv = 0, notifyRv = 0, notifyAllRv = 0;
  {
    TestThread t([&] {
      exitRv = KEL_MonitorExit(m_mon);
      waitRv = KEL_MonitorWait(m_mon, KEL_MillisecondsToInterval(10));
      notifyRv = KEL_MonitorNotify(m_mon);
      notifyAllRv = KEL_MonitorNotifyAll(m_mon);
    });
  }
  EXPECT_EQ(exitRv, -1);
  EXPECT_EQ(waitRv, -1);
  EXPECT_EQ(notifyRv, -1);
  EXPECT_EQ(notifyAllRv, -1);
  EXPECT_EQ(KEL_MonitorNotify(m_mon), 0);
  EXPECT_EQ(KEL_MonitorNotifyAll(m_mon), 0);
  EXPECT_EQ(KEL_MonitorExit(m_mon), 0);
}

TEST_F(Monitor, WaitGivesUpEveryEntryAndRestoresTheCount) {
  int32 otherEntered = 0;
  int flag = 0;
  KEL_MonitorEnter(m_mon);
  KEL_MonitorEnter(m_mon);
  TestThread t([&] {
    // Gets in only because the doubly entered owner is waiting.
    KEL_MonitorEnter(m_mon);
    KEL_AtomicSet(&otherEntered, 1);
    flag = 1;
    KEL_MonitorNotify(m_mon);
    KEL_MonitorExit(m_mon);
  });
  // The plain flag is read only while the monitor is held, which the return from each wait
  // restores. The loop gives up after 50 waits of 100 ms, about 5 seconds.
  for (int i = 0; i < 50 && !flag; ++i) KEL_MonitorWait(m_mon, KEL_MillisecondsToInterval(100));
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(AtomicRead(&otherEntered), 1);
  EXPECT_EQ(KEL_MonitorExit(m_mon), 0);
  EXPECT_EQ(KEL_MonitorExit(m_mon), 0);
  // Two exits succeed and the third fails, so the wait restored a count of exactly two.
  EXPECT_EQ(KEL_MonitorExit(m_mon), -1);
}
