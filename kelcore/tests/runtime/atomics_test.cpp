/*
 * Checks what the atomic operations return, then runs two threads against one counter to show that
 * no update is lost.
 */
#include <gtest/gtest.h>

#include "test_support.h"

TEST(Atomics, ReturnValues) {
  int32 v = 5;
  EXPECT_EQ(KEL_AtomicIncrement(&v), 6);
  EXPECT_EQ(KEL_AtomicDecrement(&v), 5);
  EXPECT_EQ(KEL_AtomicSet(&v, 42), 5);  // the previous value
  EXPECT_EQ(v, 42);
  EXPECT_EQ(KEL_AtomicAdd(&v, -50), -8);  // the new value
  EXPECT_EQ(KEL_AtomicIncrement(&v), -7);
}

TEST(Atomics, TwoThreadsLoseNoIncrement) {
  int32 counter = 0;
  const int32 perThread = 200000;
  auto body = [&] {
    for (int32 i = 0; i < perThread; ++i) KEL_AtomicIncrement(&counter);
  };
  {
    // Both destructors join at the end of this block, so the plain read below comes after the last
    // increment.
    TestThread a(body), b(body);
    ASSERT_TRUE(a.Started() && b.Started());
  }
  EXPECT_EQ(counter, 2 * perThread);
}
