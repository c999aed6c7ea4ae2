/*
 * Exercises the runtime's thread and per-thread storage calls from outside: creating, joining,
 * priorities, attaching, sleeping and storage indexes. Worker threads report back through
 * variables that the test shares with them, and the tests wait for a worker, by joining or
 * polling, before they trust those variables. Thread priority and storage indexes outlast a single
 * call, so one test puts the priority back to normal and another uses up the whole index range.
 */
#include <gtest/gtest.h>

#include <prerror.h>
#include <windows.h>

#include "test_support.h"

TEST(RuntimeThreads, JoinableThreadRunsAndJoins) {
  int32 ran = 0;
  TestThread t([&] { KEL_AtomicSet(&ran, 1); });
  ASSERT_TRUE(t.Started());
  EXPECT_EQ(t.Join(), 0);
  EXPECT_EQ(ran, 1);
}

namespace {
void __cdecl SetFlag(void* arg) { KEL_AtomicSet(static_cast<int32*>(arg), 1); }
}  // namespace

TEST(RuntimeThreads, JoiningAnUnjoinableThreadFails) {
  // Static because the thread cannot be joined: it may still be writing when a failed check has
  // already left this test, and a local would be gone by then.
  static int32 ran = 0;
  KEL_RuntimeThread* t = KEL_CreateThread(KEL_USER_THREAD, SetFlag, &ran, KEL_PRIORITY_NORMAL,
                                          KEL_GLOBAL_THREAD, KEL_UNJOINABLE_THREAD, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(KEL_GetThreadState(t), KEL_UNJOINABLE_THREAD);
  EXPECT_EQ(KEL_JoinThread(t), -1);
  EXPECT_EQ(PR_GetError(), PR_INVALID_ARGUMENT_ERROR);
  // Polling takes the place of the join that was just refused; it also shows that the failed join
  // did not keep the thread from running.
  EXPECT_TRUE(WaitUntil([&] { return AtomicRead(&ran) == 1; }));
}

TEST(RuntimeThreads, Attributes) {
  // The scope read back is not always the one asked for: a local request reads back as 1, the same
  // as a global one, while a bound thread reads back as 2.
  struct Case {
    int32 type, scope, expectedScope;
  } cases[] = {
      {KEL_USER_THREAD, KEL_LOCAL_THREAD, 1},
      {KEL_SYSTEM_THREAD, KEL_GLOBAL_THREAD, 1},
      {KEL_USER_THREAD, KEL_GLOBAL_BOUND_THREAD, 2},
  };
  for (const Case& c : cases) {
    // Holds the thread in its loop until the attributes have been read, so that the getters look
    // at a running thread. It lives on this stack frame, hence the join before each round ends.
    int32 go = 0;
    KEL_RuntimeThread* t =
        KEL_CreateThread(c.type, [](void* arg) {
          while (!AtomicRead(static_cast<int32*>(arg))) KEL_Sleep(KEL_MillisecondsToInterval(1));
        }, &go, KEL_PRIORITY_LOW, c.scope, KEL_JOINABLE_THREAD, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(KEL_GetThreadType(t), c.type);
    EXPECT_EQ(KEL_GetThreadScope(t), c.expectedScope);
    EXPECT_EQ(KEL_GetThreadState(t), KEL_JOINABLE_THREAD);
    EXPECT_EQ(KEL_GetThreadPriority(t), KEL_PRIORITY_LOW);
    KEL_AtomicSet(&go, 1);
    EXPECT_EQ(KEL_JoinThread(t), 0);
  }
}

TEST(RuntimeThreads, PriorityIsClampedAndApplied) {
  KEL_RuntimeThread* me = KEL_GetCurrentThread();
  ASSERT_NE(me, nullptr);
  // Values outside the range are moved to its nearest end: 99 becomes URGENT and -7 becomes LOW.
  KEL_SetThreadPriority(me, 99);
  EXPECT_EQ(KEL_GetThreadPriority(me), KEL_PRIORITY_URGENT);
  KEL_SetThreadPriority(me, -7);
  EXPECT_EQ(KEL_GetThreadPriority(me), KEL_PRIORITY_LOW);
  // Asks Windows itself, to show that the priority reached the system thread and was not merely
  // stored in the runtime's record.
  EXPECT_LT(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  KEL_SetThreadPriority(me, KEL_PRIORITY_HIGH);
  EXPECT_EQ(KEL_GetThreadPriority(me), KEL_PRIORITY_HIGH);
  KEL_SetThreadPriority(me, KEL_PRIORITY_NORMAL);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

TEST(RuntimeThreads, AForeignThreadIsAttachedOnFirstUse) {
  struct Result {
    KEL_RuntimeThread* first;
    KEL_RuntimeThread* second;
  } r{nullptr, nullptr};
  struct Body {
    static DWORD WINAPI Run(LPVOID arg) {
      auto* res = static_cast<Result*>(arg);
      res->first = KEL_GetCurrentThread();
      res->second = KEL_GetCurrentThread();
      return 0;
    }
  };
  // Made with the plain Windows call, so the runtime first meets this thread when it asks for its
  // own record.
  HANDLE h = CreateThread(nullptr, 0, &Body::Run, &r, 0, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  CloseHandle(h);
  ASSERT_NE(r.first, nullptr);
  EXPECT_EQ(r.first, r.second);
  EXPECT_NE(r.first, KEL_GetCurrentThread());
}

TEST(RuntimeThreads, SleepZeroOnlyYields) {
  KEL_Interval start = KEL_IntervalNow();
  EXPECT_EQ(KEL_Sleep(0), 0);
  EXPECT_LT(KEL_IntervalToMilliseconds(KEL_IntervalNow() - start), 500u);
  start = KEL_IntervalNow();
  // Asks for 30 ms but accepts 25, which leaves room for coarse clock ticks.
  EXPECT_EQ(KEL_Sleep(KEL_MillisecondsToInterval(30)), 0);
  EXPECT_GE(KEL_IntervalToMilliseconds(KEL_IntervalNow() - start), 25u);
}

namespace {
int32 g_destroyed = 0;
void* g_lastDestroyed = nullptr;
void __cdecl CountDestroyed(void* value) {
  KEL_AtomicIncrement(&g_destroyed);
  g_lastDestroyed = value;
}
}  // namespace

TEST(ThreadPrivateData, ReplacedValueGoesToTheDestructorAndValuesArePerThread) {
  uint32 index = 0;
  ASSERT_EQ(KEL_TSSCreate(&index, CountDestroyed), 0);
  int a = 1, b = 2, c = 3;
  EXPECT_EQ(KEL_TSSGet(index), nullptr);
  EXPECT_EQ(KEL_TSSSet(index, &a), 0);
  // Storing over an empty slot destroys nothing; only the next store, which pushes out &a, calls
  // the destructor.
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(KEL_TSSSet(index, &b), 0);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(g_lastDestroyed, &a);
  EXPECT_EQ(KEL_TSSGet(index), &b);
  void* seenByOther = &c;
  {
    // The checks after the block read what this thread wrote, so they depend on it having ended
    // when t goes out of scope.
    TestThread t([&] {
      seenByOther = KEL_TSSGet(index);
      KEL_TSSSet(index, &c);
    });
  }
  EXPECT_EQ(seenByOther, nullptr);
  EXPECT_EQ(KEL_TSSGet(index), &b);
  // The other thread's value is destroyed when that runtime thread ends.
  EXPECT_EQ(g_lastDestroyed, &c);
  // Storing null counts as a replacement too, so &b goes to the destructor.
  EXPECT_EQ(KEL_TSSSet(index, nullptr), 0);
  EXPECT_EQ(g_lastDestroyed, &b);
}

TEST(ThreadPrivateData, IndexesRunOutAfter128) {
  // Indexes are process-wide and never returned: this test needs its own
  // process, which ctest gives every test.
  uint32 index = 0, last = 0;
  int created = 0;
  // The bound of 200 ends the loop even if creation never fails. With indexes handed out from 0,
  // 128 successes make 127 the last one.
  while (created < 200 && KEL_TSSCreate(&index, nullptr) == 0) {
    last = index;
    ++created;
  }
  EXPECT_EQ(created, 128);
  EXPECT_EQ(PR_GetError(), PR_TPD_RANGE_ERROR);
  EXPECT_EQ(last, 127u);
  EXPECT_EQ(KEL_TSSSet(last + 1, &index), -1);  // never handed out
  EXPECT_EQ(KEL_TSSSet(last, &index), 0);
}
