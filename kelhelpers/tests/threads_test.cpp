// Starting framework threads through the helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/threads.h"

namespace {

// Counts its runs; the event tells a waiting test that it ran.
class CountingRunnable final : public qvIRunnable {
 public:
  // The condition variable is made on the mutex, so m_lock has to be declared before m_ran:
  // members are initialised in declaration order.
  CountingRunnable() : m_lock(KEL_MutexCreate()), m_ran(KEL_CondVarCreate(m_lock)) {}
  ~CountingRunnable() {
    // Reverse order of creation, as the condition variable depends on the mutex.
    KEL_CondVarDestroy(m_ran);
    KEL_MutexDestroy(m_lock);
  }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIRunnable>(this)});
  }
  // Atomic because the started thread takes and drops references while the test holds its own.
  // Release does not delete at 0, so the object can be a local variable.
  KEL_METHOD_(uint32) AddRef() override { return KEL_AtomicIncrement(&m_refs); }
  KEL_METHOD_(uint32) Release() override { return KEL_AtomicDecrement(&m_refs); }
  KEL_METHOD Run() override {
    // The count changes under the same lock that WaitForRun holds while it tests it, so a run
    // cannot slip in between that test and the wait.
    KEL_MutexLock(m_lock);
    ++m_runs;
    KEL_CondVarNotifyAll(m_ran);
    KEL_MutexUnlock(m_lock);
    return KEL_OK;
  }
  // Waits at most `seconds` for a first run.
  bool WaitForRun(uint32 seconds) {
    KEL_Interval start = KEL_IntervalNow();
    KEL_Interval limit = KEL_SecondsToInterval(seconds);
    KEL_MutexLock(m_lock);
    // Loops because a wait can end without a run. Only the rest of the time is waited for again:
    // with a limit of 10 seconds and a wake-up after 3, the next wait lasts at most 7.
    while (m_runs == 0) {
      KEL_Interval spent = KEL_IntervalNow() - start;
      if (spent >= limit) break;
      KEL_CondVarWait(m_ran, limit - spent);
    }
    // Read before unlocking and decided by the count, so a run that arrives just at the limit
    // still counts.
    bool ran = m_runs > 0;
    KEL_MutexUnlock(m_lock);
    return ran;
  }
  int32 m_refs = 1;
  int m_runs = 0;

 private:
  KEL_Mutex* m_lock;
  KEL_CondVar* m_ran;
};

TEST(StartJoinableThread, RunsAndIsJoinable) {
  CountingRunnable runnable;
  // Adopt takes over the reference that the helper returns, without adding another.
  kelcore::InterfacePtr<qvIThread> thread =
      kelcore::InterfacePtr<qvIThread>::Adopt(KEL::StartJoinableThread(&runnable));
  ASSERT_TRUE(thread);
  // 9 is a start value that the getters must overwrite.
  uint32 state = 9, priority = 9, scope = 9;
  EXPECT_EQ(thread->GetState(&state), KEL_OK);
  EXPECT_EQ(state, static_cast<uint32>(KEL_JOINABLE_THREAD));
  EXPECT_EQ(thread->GetPriority(&priority), KEL_OK);
  EXPECT_EQ(priority, static_cast<uint32>(KEL_PRIORITY_NORMAL));
  EXPECT_EQ(thread->GetScope(&scope), KEL_OK);
  EXPECT_EQ(scope, static_cast<uint32>(KEL_GLOBAL_THREAD));
  ASSERT_TRUE(runnable.WaitForRun(10));
  // The runnable is a local variable, so the thread must have ended before the test returns. After
  // Join its count can also be read without the lock.
  EXPECT_EQ(thread->Join(), KEL_OK);
  EXPECT_EQ(runnable.m_runs, 1);
}

TEST(StartPoolThread, UsesTheCallersSettingsUnjoinable) {
  auto* runnable = new CountingRunnable;  // may outlive the test on failure
  kelcore::InterfacePtr<qvIThread> thread = kelcore::InterfacePtr<qvIThread>::Adopt(
      KEL::StartPoolThread(runnable, 256 * 1024, KEL_PRIORITY_HIGH, KEL_LOCAL_THREAD));
  ASSERT_TRUE(thread);
  uint32 state = 9, priority = 9;
  EXPECT_EQ(thread->GetState(&state), KEL_OK);
  EXPECT_EQ(state, static_cast<uint32>(KEL_UNJOINABLE_THREAD));
  EXPECT_EQ(thread->GetPriority(&priority), KEL_OK);
  EXPECT_EQ(priority, static_cast<uint32>(KEL_PRIORITY_HIGH));
  ASSERT_TRUE(runnable->WaitForRun(10));
  // Drops the test's reference to the thread, which cannot be joined; its end is seen through the
  // runnable's count instead.
  thread.Reset();
  // The thread's own reference goes when it ends.
  for (int i = 0; i < 200 && runnable->m_refs != 1; ++i) KEL_Sleep(KEL_MillisecondsToInterval(10));
  // The loop above gives the thread 200 steps of 10 ms, about 2 seconds, to let go of the
  // runnable.
  EXPECT_EQ(runnable->m_refs, 1);
  // At any other count the thread may still use the object, so it is left behind rather than
  // deleted.
  if (runnable->m_refs == 1) delete runnable;
}

TEST(StartThreadHelpers, FailureIsThrown) {
  // Each helper throws instead of returning a null thread, so callers need no check of the result.
  EXPECT_EQ(KEL::Guarded([] { KEL::StartJoinableThread(nullptr); }), KEL_E_POINTER);
  EXPECT_EQ(KEL::Guarded([] { KEL::StartPoolThread(nullptr, 0, 1, 1); }), KEL_E_POINTER);
}

}  // namespace
