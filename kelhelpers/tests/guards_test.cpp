// The lock guards: the held flag, cleared handle variables, and destructors
// that release without throwing.
#include <gtest/gtest.h>

#include <functional>

#include "bounded.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/guards.h"

namespace {

using namespace std::chrono_literals;

// True when another thread can take `lock` within a bounded wait.
bool FreeForOtherThread(KEL_Mutex* lock) {
  // Locks from a fresh thread because the question is whether somebody else can get the mutex. If
  // it is still held, the thread stays blocked and the answer is false after 5 seconds.
  return FinishesWithin(5s, [lock] {
    KEL_MutexLock(lock);
    KEL_MutexUnlock(lock);
  });
}

class MutexGuardTest : public ::testing::Test {
 protected:
  void SetUp() override { m_lock = KEL_MutexCreate(); }
  // Runs after the test's guards are gone, so the mutex must be free by then.
  void TearDown() override { KEL::DestroyKelMutex(m_lock); }
  KEL_Mutex* m_lock = nullptr;
};

TEST_F(MutexGuardTest, LockingTwiceIsALockErrorAndLocksOnce) {
  {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    // The guard's own held flag refuses the second lock before the mutex is touched, so the single
    // Unlock below is enough to free it.
    EXPECT_THROW(guard.Lock(), KEL::LockError);
    EXPECT_TRUE(guard.Held());
    guard.Unlock();
    EXPECT_FALSE(guard.Held());
  }
  EXPECT_TRUE(FreeForOtherThread(m_lock));
}

TEST_F(MutexGuardTest, UnlockingAFreeGuardLeavesTheMutexAlone) {
  // Locked directly, without the guard, so the guard's flag stays false although this thread owns
  // the mutex.
  KEL_MutexLock(m_lock);
  {
    KEL::MutexGuard guard(m_lock);
    EXPECT_THROW(guard.Unlock(), KEL::LockError);
  }
  // Still ours: an unlock by the guard would have freed it.
  EXPECT_EQ(KEL_MutexUnlock(m_lock), 0);
  EXPECT_TRUE(FreeForOtherThread(m_lock));
}

TEST_F(MutexGuardTest, DestructorUnlocksAHeldGuard) {
  {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
  }
  EXPECT_TRUE(FreeForOtherThread(m_lock));
}

// The guard refers to the handle variable and does not copy its value, so it can be made before
// the mutex exists and sees later changes.
TEST_F(MutexGuardTest, SeesTheHandleVariableAtEachUse) {
  KEL_Mutex* later = nullptr;
  KEL::MutexGuard guard(later);
  EXPECT_EQ(KEL::Guarded([&] { guard.Lock(); }), KEL_E_POINTER);
  // A failed Lock must not set the flag, or the destructor would try to unlock a mutex that was
  // never taken.
  EXPECT_FALSE(guard.Held());
  later = m_lock;
  guard.Lock();
  // The variable is cleared while held: unlocking reports it, the
  // destructor does not throw.
  later = nullptr;
  EXPECT_EQ(KEL::Guarded([&] { guard.Unlock(); }), KEL_E_POINTER);
  // The failed Unlock leaves the guard marked as held. UnlockIfHeld then clears the mark without
  // throwing, though it cannot reach the mutex through the null variable.
  EXPECT_NO_THROW(guard.UnlockIfHeld());
  EXPECT_FALSE(guard.Held());
  // The guard lost its way to the mutex, so the test frees it directly before TearDown destroys
  // it.
  KEL_MutexUnlock(m_lock);
}

TEST(MonitorGuard, ClearedHandleGivesPointerErrorAfterTheHeldTest) {
  KEL_Monitor* monitor = KEL_MonitorCreate();
  KEL_Monitor* variable = nullptr;
  KEL::MonitorGuard guard(variable);
  // Free guard: the held-flag test comes first.
  EXPECT_THROW(guard.Exit(), KEL::LockError);
  // Both errors apply here, as the guard is free and the variable is null. LockError shows that
  // the flag is tested first.
  EXPECT_THROW(guard.Wait(), KEL::LockError);
  EXPECT_THROW(guard.NotifyAll(), KEL::LockError);
  EXPECT_EQ(KEL::Guarded([&] { guard.Enter(); }), KEL_E_POINTER);

  variable = monitor;
  guard.Enter();
  EXPECT_THROW(guard.Enter(), KEL::LockError);
  variable = nullptr;
  EXPECT_EQ(KEL::Guarded([&] { guard.Wait(); }), KEL_E_POINTER);
  EXPECT_EQ(KEL::Guarded([&] { guard.NotifyAll(); }), KEL_E_POINTER);
  EXPECT_EQ(KEL::Guarded([&] { guard.Exit(); }), KEL_E_POINTER);
  EXPECT_NO_THROW(guard.ExitIfHeld());
  // Balances the one successful Enter, which the guard could not undo once its variable was null.
  KEL_MonitorExit(monitor);
  KEL::DestroyKelMonitor(monitor);
  EXPECT_EQ(monitor, nullptr);
}

TEST(MonitorGuard, WaitReturnsAfterNotifyAll) {
  struct Shared {
    KEL_Monitor* monitor = KEL_MonitorCreate();
    bool waiting = false;
    bool ready = false;
  };
  // Left to a waiter that is stuck when the test fails.
  auto* shared = new Shared;
  BoundedRun waiter([shared] {
    KEL::MonitorGuard guard(shared->monitor);
    guard.Enter();
    shared->waiting = true;
    guard.NotifyAll();
    while (!shared->ready) guard.Wait();
  });
  {
    KEL::MonitorGuard guard(shared->monitor);
    // The waiter sets `waiting` while it owns the monitor and gives the monitor up only inside
    // Wait. Seeing the flag from in here therefore means the waiter is already waiting, and the
    // notification below cannot be missed.
    guard.Enter();
    while (!shared->waiting) guard.Wait();
    shared->ready = true;
    guard.NotifyAll();
  }
  // The shared state may be destroyed only once the waiter has finished, so a time-out leaves the
  // test before the cleanup.
  ASSERT_TRUE(waiter.WaitFor(10s));
  KEL::DestroyKelMonitor(shared->monitor);
  delete shared;
}

TEST(MonitorGuard, DestructorExitsAHeldGuard) {
  KEL_Monitor* monitor = KEL_MonitorCreate();
  {
    KEL::MonitorGuard guard(monitor);
    guard.Enter();
  }
  EXPECT_TRUE(FinishesWithin(5s, [monitor] {
    KEL_MonitorEnter(monitor);
    KEL_MonitorExit(monitor);
  }));
  KEL::DestroyKelMonitor(monitor);
}

TEST(DestroyKel, ClearsTheVariableAndLeavesNullAlone) {
  KEL_Mutex* mutex = KEL_MutexCreate();
  KEL_CondVar* condVar = KEL_CondVarCreate(mutex);
  // The condition variable was made on the mutex, so it goes first.
  KEL::DestroyKelCondVar(condVar);
  EXPECT_EQ(condVar, nullptr);
  // The variable is null by now, so a repeated destroy must do nothing.
  KEL::DestroyKelCondVar(condVar);
  KEL::DestroyKelMutex(mutex);
  EXPECT_EQ(mutex, nullptr);
  KEL::DestroyKelMutex(mutex);
  KEL_Monitor* monitor = nullptr;
  KEL::DestroyKelMonitor(monitor);
  EXPECT_EQ(monitor, nullptr);
}

}  // namespace
