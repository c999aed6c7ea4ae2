/*
 * Tests the reader-writer lock: readers may hold it together, while a writer waits for them and
 * then holds it alone. Threads publish their progress through atomic flags that the main thread
 * polls.
 */
#include <gtest/gtest.h>

#include "test_support.h"

namespace {
struct RWMutex : ::testing::Test {
  void SetUp() override { ASSERT_NE(m_rw = KEL_RWMutexCreate(3, "test-rwlock"), nullptr); }
  void TearDown() override { KEL_RWMutexDestroy(m_rw); }
  KEL_RWMutex* m_rw = nullptr;
};
}  // namespace

TEST_F(RWMutex, ReadersShareTheLock) {
  KEL_RWMutexRLock(m_rw);
  int32 readerIn = 0;
  TestThread t([&] {
    KEL_RWMutexRLock(m_rw);
    KEL_AtomicSet(&readerIn, 1);
    KEL_RWMutexUnlock(m_rw);
  });
  // The second reader has to get in while the main thread still holds its own read lock.
  EXPECT_TRUE(WaitUntil([&] { return AtomicRead(&readerIn) == 1; }));
  t.Join();
  KEL_RWMutexUnlock(m_rw);
}

TEST_F(RWMutex, WriterWaitsForReadersAndExcludesThem) {
  KEL_RWMutexRLock(m_rw);
  // writerIn is 0 before the writer gets the lock, 1 while it holds it and 2 just before it lets
  // go. A reader admitted too early would therefore see 0 or 1.
  int32 writerIn = 0, readerIn = 0, writerAsking = 0;
  TestThread writer([&] {
    KEL_AtomicSet(&writerAsking, 1);
    KEL_RWMutexWLock(m_rw);
    KEL_AtomicSet(&writerIn, 1);
    KEL_Sleep(KEL_MillisecondsToInterval(50));
    KEL_AtomicSet(&writerIn, 2);
    KEL_RWMutexUnlock(m_rw);
  });
  ASSERT_TRUE(WaitUntil([&] { return AtomicRead(&writerAsking) == 1; }));
  KEL_Sleep(KEL_MillisecondsToInterval(100));  // let it reach the wait
  EXPECT_EQ(AtomicRead(&writerIn), 0);  // a reader still holds it
  // A new reader queues behind the waiting writer.
  TestThread reader([&] {
    KEL_RWMutexRLock(m_rw);
    EXPECT_EQ(AtomicRead(&writerIn), 2);
    KEL_AtomicSet(&readerIn, 1);
    KEL_RWMutexUnlock(m_rw);
  });
  KEL_Sleep(KEL_MillisecondsToInterval(50));
  EXPECT_EQ(AtomicRead(&readerIn), 0);
  KEL_RWMutexUnlock(m_rw);
  EXPECT_TRUE(WaitUntil([&] { return AtomicRead(&writerIn) == 2; }));
  EXPECT_TRUE(WaitUntil([&] { return AtomicRead(&readerIn) == 1; }));
}
