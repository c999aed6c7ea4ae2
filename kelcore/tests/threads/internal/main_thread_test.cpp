/*
 * Checks the process-wide record of the main thread and the thread objects looked up through it.
 * Until a thread is recorded, every caller counts as the main one; after KEL_SetMainThread just
 * that thread does, and a second recording fails from any thread. Releasing the record ends the
 * object and returns to the first state. The lookups hand out references, which the tests release
 * themselves.
 */
#include <gtest/gtest.h>

#include "runtime/test_support.h"
#include "threads/test_runnable.h"
#include "threads/thread_object.h"

namespace {

// The record is shared by the whole process. TearDown runs even after a failed assertion, so one
// test cannot leave its main thread to the next.
class MainThread : public ::testing::Test {
 protected:
  void TearDown() override { kelcore::ReleaseMainThread(); }
};

}  // namespace

TEST_F(MainThread, RecordedOnceAndSeenFromOtherThreads) {
  qvIThread* main = nullptr;
  EXPECT_EQ(KEL_GetMainThread(&main), KEL_E_FAIL);
  EXPECT_EQ(KEL_IsMainThread(), 1);
  OnWorker([] { EXPECT_EQ(KEL_IsMainThread(), 1) << "no main thread recorded yet"; });

  ASSERT_EQ(KEL_SetMainThread(), 0);
  EXPECT_EQ(KEL_SetMainThread(), KEL_E_FAIL);
  EXPECT_EQ(KEL_IsMainThread(), 1);

  ASSERT_EQ(KEL_GetMainThread(&main), 0);
  qvIThread* current = nullptr;
  ASSERT_EQ(KEL_GetCurrentIThread(&current), 0);
  EXPECT_EQ(main, current);
  current->Release();

  // Taken on the main thread, so that the worker can look up a runtime thread that is not its own.
  KEL_RuntimeThread* mainRuntime = KEL_GetCurrentThread();
  OnWorker([&] {
    EXPECT_EQ(KEL_IsMainThread(), 0);
    EXPECT_EQ(KEL_SetMainThread(), KEL_E_FAIL);
    qvIThread* found = nullptr;
    // The main thread's object can be found from another thread, and it is the same object, not a
    // new wrapper.
    EXPECT_EQ(KEL_GetIThread(mainRuntime, &found), 0);
    EXPECT_EQ(found, main);
    if (found) found->Release();
    qvIThread* self = nullptr;
    EXPECT_EQ(KEL_GetIThread(KEL_GetCurrentThread(), &self), 0);
    EXPECT_NE(self, main);
    if (self) self->Release();
  });

  // A runtime thread that is neither the caller's nor the main one.
  TestRunnable idle([] {});
  qvIThread* other = nullptr;
  ASSERT_EQ(KEL_StartThread(&other, &idle, 0, KEL_JOINABLE_THREAD, KEL_PRIORITY_NORMAL,
                            KEL_GLOBAL_THREAD),
            0);
  KEL_RuntimeThread* otherRuntime = nullptr;
  other->GetRuntimeThread(&otherRuntime);
  // Starts non-null to show that a failed lookup clears the pointer.
  qvIThread* found = reinterpret_cast<qvIThread*>(1);
  // Lookup covers the caller's own thread and the main one; others fail even though a thread
  // object exists for them.
  EXPECT_EQ(KEL_GetIThread(otherRuntime, &found), KEL_E_FAIL);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(other->Join(), 0);
  other->Release();
  main->Release();
}

TEST_F(MainThread, ReleasingTheRecordEndsTheObjectAndAllowsANewOne) {
  ASSERT_EQ(KEL_SetMainThread(), 0);
  qvIThread* old = nullptr;
  ASSERT_EQ(KEL_GetMainThread(&old), 0);
  // The reference in old keeps the object's memory alive, but the object no longer stands for a
  // thread, as the failing GetPriority shows.
  kelcore::ReleaseMainThread();

  EXPECT_EQ(KEL_IsMainThread(), 1);
  OnWorker([] { EXPECT_EQ(KEL_IsMainThread(), 1); });
  qvIThread* none = nullptr;
  EXPECT_EQ(KEL_GetMainThread(&none), KEL_E_FAIL);
  uint32 value;
  EXPECT_EQ(old->GetPriority(&value), KEL_E_FAIL) << "the slot was emptied, so the object ended";

  ASSERT_EQ(KEL_SetMainThread(), 0);
  qvIThread* fresh = nullptr;
  ASSERT_EQ(KEL_GetMainThread(&fresh), 0);
  EXPECT_EQ(fresh->GetPriority(&value), 0);
  // With a new record in place, workers no longer count as the main thread.
  OnWorker([] { EXPECT_EQ(KEL_IsMainThread(), 0); });
  fresh->Release();
  old->Release();
}

TEST(ThreadComponent, ConstructorRefusesAnOuterObject) {
  TestRunnable outer([] {});
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(kelcore::ThreadConstructor(&outer, qvIThread::kIID, &out), KEL_E_NOAGGREGATION);
  // The refused outer object must not be left with a reference.
  EXPECT_EQ(outer.Refs(), 0);
  EXPECT_EQ(kelcore::ThreadConstructor(nullptr, qvIRunnable::kIID, &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(kelcore::ThreadConstructor(nullptr, qvIThread::kIID, &out), 0);
  auto* thread = static_cast<qvIThread*>(out);
  // An object made by the constructor has no thread behind it yet, so there is nothing to join.
  EXPECT_EQ(thread->Join(), KEL_E_NOT_INITIALIZED);
  // Zero shows that the constructor's reference was the sole one, although the object went through
  // an interface query.
  EXPECT_EQ(thread->Release(), 0u);
}
