/*
 * Drives thread objects through starting, joining, sleeping and interrupting, and checks the codes
 * they answer before, during and after the life of their thread. The bodies are lambdas in a
 * TestRunnable on the test's own stack and write to locals by reference, so a test stays until its
 * thread is done with them, by Join or, for unjoinable threads, by polling. A Gate holds a thread
 * alive while the test questions its object, and has to be opened before the Join. Flags cross
 * threads through atomic writes and bounded WaitUntil polls.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "kel/interface_ptr.h"
#include "runtime/test_support.h"
#include "test_runnable.h"

namespace {

// A gate that a runnable waits on, with a bounded wait.
struct Gate {
  // Goes from 0 to 1 and is not set back, so a Wait that starts after Open returns at once.
  int32 open = 0;
  void Open() { KEL_AtomicSet(&open, 1); }
  // The runnables here ignore the result: a gate that stays shut delays its thread until the bound
  // and then lets it end, rather than hanging the Join.
  bool Wait() {
    return WaitUntil([this] { return AtomicRead(&open) != 0; });
  }
};

}  // namespace

TEST(Threads, JoinableThreadRunsAndIsJoinedOnce) {
  qvIThread* inside = nullptr;
  // Hands the test a reference, which is given back by hand after the comparison below.
  TestRunnable runnable([&] { KEL_GetCurrentIThread(&inside); });
  kelcore::InterfacePtr<qvIThread> t;
  ASSERT_EQ(KEL_StartThread(t.Receive(), &runnable, 0, KEL_JOINABLE_THREAD, KEL_PRIORITY_NORMAL,
                            KEL_GLOBAL_THREAD),
            0);
  ASSERT_NE(t.Get(), nullptr);
  // inside is written without an atomic, so it may be read only once Join has returned.
  EXPECT_EQ(t->Join(), 0);
  EXPECT_TRUE(runnable.Ran());
  EXPECT_EQ(runnable.Refs(), 0) << "the runnable is released once it has run";
  // The thread's own object is the one its starter holds.
  EXPECT_EQ(inside, t.Get());
  if (inside) inside->Release();

  // The thread has ended and been joined: nothing touches it any more.
  uint32 value = 0;
  // An object whose thread has ended answers KEL_E_FAIL, while one that was never started answers
  // KEL_E_NOT_INITIALIZED, as InitErrorsAndUnstartedObjects checks.
  EXPECT_EQ(t->GetPriority(&value), KEL_E_FAIL);
  EXPECT_EQ(t->Interrupt(), KEL_E_FAIL);
  // A bogus non-null start value shows that the failing call sets the pointer to null itself.
  KEL_RuntimeThread* rt = reinterpret_cast<KEL_RuntimeThread*>(1);
  EXPECT_EQ(t->GetRuntimeThread(&rt), KEL_E_FAIL);
  EXPECT_EQ(rt, nullptr);
  EXPECT_EQ(t->Join(), KEL_E_FAIL);
  EXPECT_EQ(t->Join(), KEL_E_FAIL);
}

TEST(Threads, UnjoinableThreadReleasedAtOnceRunsToItsEnd) {
  Gate gate;
  int32 finished = 0;
  TestRunnable runnable([&] {
    gate.Wait();
    KEL_Sleep(KEL_MillisecondsToInterval(20));
    KEL_AtomicSet(&finished, 1);
  });
  qvIThread* t = nullptr;
  ASSERT_EQ(KEL_StartThread(&t, &runnable, 0, KEL_UNJOINABLE_THREAD, KEL_PRIORITY_LOW,
                            KEL_GLOBAL_THREAD),
            0);
  uint32 state = 99;
  EXPECT_EQ(t->GetState(&state), 0);
  EXPECT_EQ(state, uint32(KEL_UNJOINABLE_THREAD));
  EXPECT_EQ(t->Join(), KEL_E_FAIL);  // running, but not joinable
  // The thread has not finished its body here, so from now on it has to run without its starter's
  // reference.
  t->Release();
  gate.Open();
  EXPECT_TRUE(WaitUntil([&] { return AtomicRead(&finished) != 0; }));
  // finished is set inside the body, before the framework gives the runnable back. Without this
  // second wait the runnable could leave the stack while still in use.
  EXPECT_TRUE(WaitUntil([&] { return runnable.Refs() == 0; }));
}

TEST(Threads, JoinOnAnEndedUnjoinableThreadFailsWithoutTouchingIt) {
  TestRunnable runnable([] {});
  kelcore::InterfacePtr<qvIThread> t;
  ASSERT_EQ(KEL_StartThread(t.Receive(), &runnable, 0, KEL_UNJOINABLE_THREAD, KEL_PRIORITY_NORMAL,
                            KEL_GLOBAL_THREAD),
            0);
  // Ended once its slot is gone: operations on the thread then answer E_FAIL.
  uint32 value;
  ASSERT_TRUE(WaitUntil([&] { return t->GetPriority(&value) == KEL_E_FAIL; }));
  // Its runtime thread may be freed by now; Join must not use it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t->Join(), KEL_E_FAIL);
}

TEST(Threads, PrioritiesScopesAndStates) {
  // Each row is passed to KEL_StartThread and expected back from the getters. All rows are
  // joinable, as the loop ends in a Join.
  struct Case {
    uint32 priority, scope, state;
  } cases[] = {
      {KEL_PRIORITY_LOW, KEL_GLOBAL_THREAD, KEL_JOINABLE_THREAD},
      {KEL_PRIORITY_NORMAL, KEL_GLOBAL_THREAD, KEL_JOINABLE_THREAD},
      {KEL_PRIORITY_HIGH, KEL_GLOBAL_BOUND_THREAD, KEL_JOINABLE_THREAD},
      {KEL_PRIORITY_URGENT, KEL_GLOBAL_THREAD, KEL_JOINABLE_THREAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priority);
    Gate gate;
    int32 seenPriority = -1;
    TestRunnable runnable([&] {
      // Asks the runtime on the new thread itself, so the check does not rest on what the object
      // remembers. The start value -1 means not yet reported.
      KEL_AtomicSet(&seenPriority, KEL_GetThreadPriority(KEL_GetCurrentThread()));
      gate.Wait();
    });
    kelcore::InterfacePtr<qvIThread> t;
    ASSERT_EQ(KEL_StartThread(t.Receive(), &runnable, 64 * 1024, c.state, c.priority, c.scope), 0);
    // The new thread sees its starting priority before it is changed below.
    ASSERT_TRUE(WaitUntil([&] { return AtomicRead(&seenPriority) != -1; }));
    EXPECT_EQ(seenPriority, int32(c.priority));
    uint32 value = 99;
    EXPECT_EQ(t->GetPriority(&value), 0);
    EXPECT_EQ(value, c.priority);
    EXPECT_EQ(t->GetScope(&value), 0);
    EXPECT_EQ(value, c.scope);
    EXPECT_EQ(t->GetState(&value), 0);
    EXPECT_EQ(value, c.state);
    EXPECT_EQ(t->SetPriority(7), 0);  // clamped
    EXPECT_EQ(t->GetPriority(&value), 0);
    EXPECT_EQ(value, uint32(KEL_PRIORITY_URGENT));
    EXPECT_EQ(t->SetPriority(KEL_PRIORITY_LOW), 0);
    EXPECT_EQ(t->GetPriority(&value), 0);
    EXPECT_EQ(value, uint32(KEL_PRIORITY_LOW));
    // Held shut until here because the getters and setters need a live thread.
    gate.Open();
    EXPECT_EQ(t->Join(), 0);
  }
}

TEST(Threads, InitErrorsAndUnstartedObjects) {
  TestRunnable runnable([] {});
  // A marker address that is never dereferenced: a null runnable is refused without writing the
  // out pointer.
  qvIThread* untouched = reinterpret_cast<qvIThread*>(0x1234);
  EXPECT_EQ(KEL_StartThread(&untouched, nullptr, 0, KEL_JOINABLE_THREAD, KEL_PRIORITY_NORMAL,
                            KEL_GLOBAL_THREAD),
            KEL_E_POINTER);
  EXPECT_EQ(untouched, reinterpret_cast<qvIThread*>(0x1234));

  kelcore::InterfacePtr<qvIThread> t;
  ASSERT_EQ(KEL_NewThread(t.Receive()), 0);
  uint32 value;
  EXPECT_EQ(t->Join(), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(t->Interrupt(), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(t->GetPriority(&value), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(t->SetPriority(1), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(t->GetScope(&value), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(t->GetState(&value), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(t->Sleep(1), KEL_E_FAIL);
  // The refused null runnable leaves the object unstarted, so the Init with waits below still
  // succeeds.
  EXPECT_EQ(t->Init(nullptr, 0, 1, 1, 0), KEL_E_POINTER);

  Gate gate;
  TestRunnable waits([&] { gate.Wait(); });
  ASSERT_EQ(t->Init(&waits, 0, KEL_PRIORITY_NORMAL, KEL_GLOBAL_THREAD, KEL_JOINABLE_THREAD), 0);
  // The gate keeps the first thread running, so this Init meets a live thread; the one after the
  // Join meets an ended one.
  EXPECT_EQ(t->Init(&runnable, 0, KEL_PRIORITY_NORMAL, KEL_GLOBAL_THREAD, KEL_JOINABLE_THREAD),
            KEL_E_ALREADY_INITIALIZED);
  gate.Open();
  EXPECT_EQ(t->Join(), 0);
  // Its runnable has run and been dropped; the object still cannot start again.
  EXPECT_EQ(t->Init(&runnable, 0, KEL_PRIORITY_NORMAL, KEL_GLOBAL_THREAD, KEL_JOINABLE_THREAD),
            KEL_E_ALREADY_INITIALIZED);
  EXPECT_EQ(runnable.Refs(), 0);
  EXPECT_FALSE(runnable.Ran());
}

TEST(Threads, SleepOnlyOnOwnObjectAndInterrupt) {
  kelcore::InterfacePtr<qvIThread> me;
  ASSERT_EQ(KEL_GetCurrentIThread(me.Receive()), 0);
  EXPECT_EQ(me->Sleep(1), 0);

  int32 otherSleep = 0;
  int32 interruptedSleep = 0;
  int32 asleep = 0;
  qvIThread* mine = me.Get();
  TestRunnable runnable([&] {
    KEL_Interval start = KEL_IntervalNow();
    // The code is kept for the check after the Join. If more than 1000 ms went by, the value 1
    // replaces it and makes that check fail.
    KEL_AtomicSet(&otherSleep, mine->Sleep(5000));
    // Refused at once, without sleeping.
    if (KEL_IntervalToMilliseconds(KEL_IntervalNow() - start) > 1000) KEL_AtomicSet(&otherSleep, 1);
    qvIThread* self = nullptr;
    KEL_GetCurrentIThread(&self);
    KEL_AtomicSet(&asleep, 1);
    // Far longer than the test needs, so it is the Interrupt that ends this sleep, reported as
    // KEL_E_FAIL.
    KEL_AtomicSet(&interruptedSleep, self->Sleep(20000));
    self->Release();
  });
  kelcore::InterfacePtr<qvIThread> t;
  ASSERT_EQ(KEL_StartThread(t.Receive(), &runnable, 0, KEL_JOINABLE_THREAD, KEL_PRIORITY_NORMAL,
                            KEL_GLOBAL_THREAD),
            0);
  ASSERT_TRUE(WaitUntil([&] { return AtomicRead(&asleep) != 0; }));
  // asleep is set just before the Sleep call, not in it. The extra 50 ms gives the thread time to
  // be really sleeping when it is interrupted.
  KEL_Sleep(KEL_MillisecondsToInterval(50));
  EXPECT_EQ(t->Interrupt(), 0);
  EXPECT_EQ(t->Join(), 0);
  EXPECT_EQ(otherSleep, KEL_E_FAIL);
  EXPECT_EQ(interruptedSleep, KEL_E_FAIL);
}

TEST(Threads, CurrentThreadObjectIsMadeOncePerThread) {
  kelcore::InterfacePtr<qvIThread> a, b, c;
  ASSERT_EQ(KEL_GetCurrentIThread(a.Receive()), 0);
  ASSERT_EQ(KEL_GetCurrentIThread(b.Receive()), 0);
  EXPECT_EQ(a.Get(), b.Get());
  ASSERT_EQ(a->GetCurrentThread(c.Receive()), 0);
  EXPECT_EQ(c.Get(), a.Get());
  KEL_RuntimeThread* rt = nullptr;
  EXPECT_EQ(a->GetRuntimeThread(&rt), 0);
  EXPECT_EQ(rt, KEL_GetCurrentThread());
  kelcore::InterfacePtr<qvIThread> d;
  // Goes from the runtime thread back to its object, the reverse of GetRuntimeThread, and must
  // find the existing object rather than make a second one.
  EXPECT_EQ(KEL_GetIThread(KEL_GetCurrentThread(), d.Receive()), 0);
  EXPECT_EQ(d.Get(), a.Get());
  // Threads the runtime did not create can't be joined through their object.
  EXPECT_EQ(a->Join(), KEL_E_FAIL);
}

// A runnable that throws (it must not) ends its thread cleanly, and the
// failure is in the log with its code (NSPR_LOG_MODULES=kelcore:2).
