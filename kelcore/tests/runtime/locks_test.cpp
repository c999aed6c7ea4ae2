/*
 * Tests the mutex and the condition variable bound to it. Helper threads contend for the lock
 * while the main thread watches shared flags, read atomically or under the lock. The tests pin
 * down ownership, blocking, mutual exclusion and the rule that waiting and notifying require the
 * lock. Sleeps give a wrongly admitted thread time to show itself, and elapsed-time limits tell a
 * notification from a timeout.
 */
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Gives each test its own mutex. The two aliases below share this fixture and only sort the tests
// into two suites.
struct MutexFixture : ::testing::Test {
  void SetUp() override { ASSERT_NE(m_lock = KEL_MutexCreate(), nullptr); }
  void TearDown() override { KEL_MutexDestroy(m_lock); }
  KEL_Mutex* m_lock = nullptr;
};

using Mutex = MutexFixture;
using CondVar = MutexFixture;

}  // namespace

TEST_F(Mutex, UnlockByAnotherThreadFailsAndLeavesItLocked) {
  KEL_MutexLock(m_lock);
  // Starts at the success value, so the -1 must come from the call in the other thread.
  KEL_Status other = 0;
  { TestThread t([&] { other = KEL_MutexUnlock(m_lock); }); }
  EXPECT_EQ(other, -1);
  // Still ours: the owner's unlock succeeds, and a second one finds no owner.
  EXPECT_EQ(KEL_MutexUnlock(m_lock), 0);
  EXPECT_EQ(KEL_MutexUnlock(m_lock), -1);
}

// KEL_MutexTryLock is expected to block until the lock is free and then return 0, not to fail at
// once when the lock is taken.
TEST_F(Mutex, TryLockWaitsForTheLockAndOwnsIt) {
  int32 released = 0, got = 0;
  KEL_MutexLock(m_lock);
  TestThread t([&] {
    EXPECT_EQ(KEL_MutexTryLock(m_lock), 0);
    // It must not return before the main thread let go.
    EXPECT_EQ(AtomicRead(&released), 1);
    KEL_AtomicSet(&got, 1);
    EXPECT_EQ(KEL_MutexUnlock(m_lock), 0);
  });
  KEL_Sleep(KEL_MillisecondsToInterval(50));
  EXPECT_EQ(AtomicRead(&got), 0);
  // Set before the unlock, because the other thread checks it as soon as it gets the lock.
  KEL_AtomicSet(&released, 1);
  EXPECT_EQ(KEL_MutexUnlock(m_lock), 0);
  EXPECT_TRUE(WaitUntil([&] { return AtomicRead(&got) == 1; }));
}

TEST_F(Mutex, ExcludesASecondThread) {
  // A plain (non-atomic) counter stays exact only under mutual exclusion.
  int counter = 0;
  auto body = [&] {
    for (int i = 0; i < 20000; ++i) {
      KEL_MutexLock(m_lock);
      int v = counter;
      // Yields between the read and the write at i = 0, 1024, 2048 and so on, 20 times per thread,
      // so that a broken lock would lose updates.
      if ((i & 1023) == 0) KEL_Sleep(0);
      counter = v + 1;
      KEL_MutexUnlock(m_lock);
    }
  };
  { TestThread a(body), b(body); }
  EXPECT_EQ(counter, 40000);
}

TEST_F(CondVar, WaitAndNotifyNeedTheLock) {
  KEL_CondVar* cv = KEL_CondVarCreate(m_lock);
  ASSERT_NE(cv, nullptr);
  // Without the lock all three calls return -1; with it, notifying succeeds even though nobody
  // waits.
  EXPECT_EQ(KEL_CondVarWait(cv, KEL_MillisecondsToInterval(10)), -1);
  EXPECT_EQ(KEL_CondVarNotify(cv), -1);
  EXPECT_EQ(KEL_CondVarNotifyAll(cv), -1);
  KEL_MutexLock(m_lock);
  EXPECT_EQ(KEL_CondVarNotify(cv), 0);
  EXPECT_EQ(KEL_CondVarNotifyAll(cv), 0);
  KEL_MutexUnlock(m_lock);
  KEL_CondVarDestroy(cv);
}

TEST_F(CondVar, TimedWaitReturnsHoldingTheLock) {
  KEL_CondVar* cv = KEL_CondVarCreate(m_lock);
  KEL_MutexLock(m_lock);
  KEL_Interval start = KEL_IntervalNow();
  EXPECT_EQ(KEL_CondVarWait(cv, KEL_MillisecondsToInterval(60)), 0);
  // No one notifies, so the wait should run its 60 ms; the lower limit of 40 leaves room for
  // coarse clocks.
  EXPECT_GE(KEL_IntervalToMilliseconds(KEL_IntervalNow() - start), 40u);
  // Held again on return: unlock by us succeeds.
  EXPECT_EQ(KEL_MutexUnlock(m_lock), 0);
  KEL_CondVarDestroy(cv);
}

TEST_F(CondVar, NotifyWakesAWaiterWhenTheLockIsReleased) {
  KEL_CondVar* cv = KEL_CondVarCreate(m_lock);
  int ready = 0, woken = 0;
  TestThread waiter([&] {
    KEL_MutexLock(m_lock);
    ready = 1;
    // Bounded loop: a lost notification fails the test instead of hanging it.
    for (int i = 0; i < 50 && !woken; ++i) KEL_CondVarWait(cv, KEL_MillisecondsToInterval(100));
    KEL_MutexUnlock(m_lock);
  });
  // The waiter sets ready under the lock and gives the lock up only by waiting, so seeing 1 here
  // means that it has already entered its wait.
  ASSERT_TRUE(WaitUntil([&] {
    KEL_MutexLock(m_lock);
    int r = ready;
    KEL_MutexUnlock(m_lock);
    return r == 1;
  }));
  KEL_Interval start = KEL_IntervalNow();
  KEL_MutexLock(m_lock);
  // Changed under the lock, so the waiter cannot test the old value and then miss the
  // notification.
  woken = 1;
  EXPECT_EQ(KEL_CondVarNotify(cv), 0);
  KEL_MutexUnlock(m_lock);
  EXPECT_EQ(waiter.Join(), 0);
  EXPECT_LT(KEL_IntervalToMilliseconds(KEL_IntervalNow() - start), 2000u);
  // The condition variable may go only after the join, when no thread can still be using it.
  KEL_CondVarDestroy(cv);
}

TEST_F(CondVar, NotifyAllWakesEveryWaiter) {
  KEL_CondVar* cv = KEL_CondVarCreate(m_lock);
  int waiting = 0, go = 0, done = 0;
  auto body = [&] {
    KEL_MutexLock(m_lock);
    ++waiting;
    // Each wait is long: only a notification ends it in time.
    while (!go) KEL_CondVarWait(cv, KEL_SecondsToInterval(10));
    ++done;
    KEL_MutexUnlock(m_lock);
  };
  TestThread a(body), b(body);
  // A count of 2 seen under the lock means that both threads have released it inside their waits,
  // so one notification must reach both.
  ASSERT_TRUE(WaitUntil([&] {
    KEL_MutexLock(m_lock);
    int w = waiting;
    KEL_MutexUnlock(m_lock);
    return w == 2;
  }));
  KEL_Interval start = KEL_IntervalNow();
  KEL_MutexLock(m_lock);
  go = 1;
  EXPECT_EQ(KEL_CondVarNotifyAll(cv), 0);
  KEL_MutexUnlock(m_lock);
  a.Join();
  b.Join();
  // Read without the lock, which is fine once both threads are joined.
  EXPECT_EQ(done, 2);
  // A waiter that was missed would sleep out its 10 seconds and break this limit.
  EXPECT_LT(KEL_IntervalToMilliseconds(KEL_IntervalNow() - start), 5000u);
  KEL_CondVarDestroy(cv);
}
