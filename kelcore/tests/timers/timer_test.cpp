// Timers through the framework: they fire on the thread that made them, in
// its message loop or event loop; cancelling, re-arming, precise periods,
// idle timers, sleep and wake, and the timer thread's own failures. Every
// wait is bounded.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <optional>

#include "import_patch.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "message_loop.h"


namespace {

// Counts the calls of a timer's function callback and where they ran.
struct Calls {
  // Atomic because the callback may run on a worker while the test's thread reads the counts.
  std::atomic<int> count{0};
  std::atomic<DWORD> thread{0};
  std::atomic<bool> backlog{false};  // events waited in the queue during a call
  // When set, Count looks at this queue during a call; null turns the check off.
  qvIEventQueue* queue = nullptr;
  // Makes the callback slow, so that it can outlast the timer's period.
  DWORD sleepMs = 0;
  // Runs as the last step of a call and may cancel or re-arm the timer, or clear this pointer to
  // act just once.
  void (*then)(qvITimer*, Calls*) = nullptr;

  // The closure is the Calls object, which has to outlive the armed timer. The queue is looked at
  // before the sleep, so if more than one event piles up during a sleep, the following call sees
  // what is left.
  static void __cdecl Count(qvITimer* timer, void* closure) {
    auto* self = static_cast<Calls*>(closure);
    self->thread = GetCurrentThreadId();
    ++self->count;
    if (self->queue) {
      bool pending = false;
      self->queue->HasPendingEvents(&pending);
      if (pending) self->backlog = true;
    }
    if (self->sleepMs) Sleep(self->sleepMs);
    if (self->then) self->then(timer, self);
  }
};

#ifdef _WIN64
// Takes the place of _beginthreadex, so it must match its signature. It fails as the real one
// does, with a result of 0 and the reason in errno.
uintptr_t __cdecl RefuseThreadStart(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*) {
  errno = EAGAIN;
  return 0;
}
#endif

// Starts the framework before each test and shuts it down afterwards, so that no timer thread or
// queue is carried over from one test to the next. Tests run on the main thread, whose queue is
// m_main.
class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KEL_Init(m_services.Receive(), nullptr, nullptr, nullptr, 0), KEL_OK);
    ASSERT_EQ(KEL_GetComponents(m_components.Receive()), KEL_OK);
    kelcore::InterfacePtr<qvIEventQueueService> queues;
    ASSERT_EQ(m_services->GetServiceByContractID(KEL_EVENT_QUEUE_SERVICE_CONTRACTID, qvIEventQueueService::kIID,
                                                 queues.ReceiveVoid()),
              KEL_OK);
    ASSERT_EQ(queues->GetQueueForThread(KEL_EVENT_QUEUE_MAIN_THREAD, m_main.Receive()), KEL_OK);
  }
  void TearDown() override {
    // The other references go before the shutdown, and Detach hands over the last one without
    // releasing it here. m_services is empty if a test has shut the framework down itself, as
    // ShutdownEndsASleepingTimerThread does.
    m_main.Reset();
    m_components.Reset();
    if (m_services) KEL_Shutdown(m_services.Detach());
  }

  // The timer comes back unarmed. Failures are reported with EXPECT, as ASSERT cannot be used in a
  // function that returns a value.
  kelcore::InterfacePtr<qvITimer> NewTimer() {
    kelcore::InterfacePtr<qvITimer> timer;
    EXPECT_EQ(m_components->CreateInstanceByContractID(KEL_TIMER_CONTRACTID, nullptr, qvITimer::kIID,
                                                       timer.ReceiveVoid()),
              KEL_OK);
    return timer;
  }
  // Used to send the sleep and wake notifications by hand.
  kelcore::InterfacePtr<qvIObserverService> Observers() {
    kelcore::InterfacePtr<qvIObserverService> observers;
    EXPECT_EQ(m_services->GetServiceByContractID(KEL_OBSERVER_SERVICE_CONTRACTID, qvIObserverService::kIID,
                                                 observers.ReceiveVoid()),
              KEL_OK);
    return observers;
  }

  // Every test's own thread waits in timer code: a hang ends the test.
  loops::Watchdog m_watchdog{30000, "a timer test hangs"};
  kelcore::InterfacePtr<qvIServiceManager> m_services;
  kelcore::InterfacePtr<qvIComponentManager> m_components;
  kelcore::InterfacePtr<qvIEventQueue> m_main;
};

}  // namespace

TEST_F(Timers, AOneShotTimerFiresOnceOnTheMainThreadsMessageLoop) {
  for (uint32 delay : {0u, 40u}) {
    SCOPED_TRACE(delay);
    Calls calls;
    kelcore::InterfacePtr<qvITimer> timer = NewTimer();
    ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &calls, delay, KEL_TIMER_ONE_SHOT), KEL_OK);
    // Holds for a delay of 0 as well: arming does not call back by itself, and nothing has been
    // pumped yet.
    EXPECT_EQ(calls.count, 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return calls.count > 0; }, 5000));
    // Well beyond the longer delay of 40 ms, so a second firing would be counted.
    testsupport::PumpFor(150);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.thread, GetCurrentThreadId());
    void* closure = nullptr;
    EXPECT_EQ(timer->GetClosure(&closure), KEL_OK);
    EXPECT_EQ(closure, &calls);
  }
}

TEST_F(Timers, ATimerMadeOnAWorkerFiresThereInItsEventLoop) {
  Calls calls;
  DWORD workerId = 0;
  // An ASSERT in this lambda leaves just the lambda. The checks after Finish still run and fail on
  // the missing call.
  loops::Worker worker([&] {
    workerId = GetCurrentThreadId();
    kelcore::InterfacePtr<qvIEventQueueService> queues;
    ASSERT_EQ(m_services->GetServiceByContractID(KEL_EVENT_QUEUE_SERVICE_CONTRACTID, qvIEventQueueService::kIID,
                                                 queues.ReceiveVoid()),
              KEL_OK);
    // The worker has no queue until it makes one, and then handles its events by hand in the loop
    // below.
    ASSERT_EQ(queues->CreateMonitoredQueue(), KEL_OK);
    kelcore::InterfacePtr<qvIEventQueue> queue;
    ASSERT_EQ(queues->GetQueueForThread(KEL_EVENT_QUEUE_CURRENT_THREAD, queue.Receive()), KEL_OK);
    kelcore::InterfacePtr<qvITimer> timer = NewTimer();
    ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &calls, 20, KEL_TIMER_ONE_SHOT), KEL_OK);
    // At most 500 rounds of 10 ms, about 5 seconds, which stays within the 10 seconds that Finish
    // allows.
    for (int i = 0; i < 500 && calls.count == 0; ++i) {
      queue->ProcessPendingEvents();
      Sleep(10);
    }
    // Five times the delay, then one more round of handling: a one-shot that fired twice would
    // show here.
    Sleep(100);
    queue->ProcessPendingEvents();
    queues->DestroyQueue();
  });
  ASSERT_TRUE(worker.Finish(10000));
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(calls.thread, workerId);
}

TEST_F(Timers, ACancelledOrAbandonedTimerNeverFires) {
  Calls cancelled, abandoned;
  kelcore::InterfacePtr<qvITimer> timer = NewTimer();
  ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &cancelled, 30, KEL_TIMER_REPEATING_SLACK), KEL_OK);
  ASSERT_EQ(timer->Cancel(), KEL_OK);
  {
    // The list's reference is the last one left: the timer cancels itself.
    kelcore::InterfacePtr<qvITimer> dropped = NewTimer();
    ASSERT_EQ(dropped->InitWithFunction(&Calls::Count, &abandoned, 30, KEL_TIMER_REPEATING_PRECISE), KEL_OK);
  }
  // Ten periods of either timer, with the main thread handling whatever arrives.
  testsupport::PumpFor(300);
  EXPECT_EQ(cancelled.count, 0);
  EXPECT_EQ(abandoned.count, 0);
}

TEST_F(Timers, APrecise100msTimerFiresAboutTenTimesASecond) {
  Calls calls;
  kelcore::InterfacePtr<qvITimer> timer = NewTimer();
  ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &calls, 100, KEL_TIMER_REPEATING_PRECISE), KEL_OK);
  const DWORD start = GetTickCount();
  testsupport::PumpFor(1000);
  const DWORD spent = GetTickCount() - start;
  timer->Cancel();
  // Worked out from the time really spent, as pumping can overrun on a busy machine. With 1050 ms,
  // for example, 10 calls are expected and 7 to 11 accepted.
  const int expected = static_cast<int>(spent / 100);
  EXPECT_GE(calls.count, expected - 3) << spent << " ms";
  EXPECT_LE(calls.count, expected + 1) << spent << " ms";
}

TEST_F(Timers, ReInitialisingBeforeTheEventIsHandledSuppressesTheOldCallback) {
  Calls old, fresh;
  kelcore::InterfacePtr<qvITimer> timer = NewTimer();
  ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &old, 0, KEL_TIMER_ONE_SHOT), KEL_OK);
  // The timer thread posts the event; the main thread does not handle it yet.
  bool pending = false;
  // Looks at the queue without handling it, so the old event is still there when the timer is
  // armed again.
  for (int i = 0; i < 500 && !pending; ++i) {
    Sleep(10);
    m_main->HasPendingEvents(&pending);
  }
  ASSERT_TRUE(pending);
  ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &fresh, 0, KEL_TIMER_ONE_SHOT), KEL_OK);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return fresh.count > 0; }, 5000));
  testsupport::PumpFor(100);
  EXPECT_EQ(old.count, 0);
  // An old event taken for the new arming would call fresh too, and the count could reach 2.
  EXPECT_EQ(fresh.count, 1);
}

TEST_F(Timers, ASlackTimerStoppedOrReArmedInItsOwnCallbackIsNotArmedAgain) {
  struct Case {
    const char* name;
    void (*then)(qvITimer*, Calls*);
    int calls;
    // False for the re-armed timer, which rightly has another event to come.
    bool quiet;  // nothing more is posted for it
  } cases[] = {
      {"cancelled", [](qvITimer* t, Calls*) { t->Cancel(); }, 1, true},
      {"re-initialised as one-shot",
       [](qvITimer* t, Calls* c) {
         // Cleared first, so that the one-shot's own call does not arm the timer yet again. The
         // total is then two calls: one from the slack timer and one from the one-shot.
         c->then = nullptr;
         t->InitWithFunction(&Calls::Count, c, 60, KEL_TIMER_ONE_SHOT);
       },
       2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calls calls;
    calls.then = c.then;
    kelcore::InterfacePtr<qvITimer> timer = NewTimer();
    ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &calls, 20, KEL_TIMER_REPEATING_SLACK), KEL_OK);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return calls.count > 0; }, 5000));
    if (c.quiet) {
      // Longer than its period, without handling anything.
      Sleep(150);
      // Starts as true, so the check passes only if the call writes false.
      bool pending = true;
      EXPECT_EQ(m_main->HasPendingEvents(&pending), KEL_OK);
      EXPECT_FALSE(pending) << "the timer thread still posts for it";
    }
    testsupport::PumpFor(300);
    EXPECT_EQ(calls.count, c.calls);
    // calls lives for one round of the loop, so the timer must not go on using it.
    timer->Cancel();
  }
}

TEST_F(Timers, APreciseTimerKeepsAtMostOneEventInFlight) {
  struct Case {
    uint32 delay;
    DWORD callbackMs;
  } cases[] = {{0, 0}, {10, 40}};
  // The first case asks for events as fast as they can be made. In the second the callback takes
  // four periods of 10 ms, so a timer that posted by the clock alone would fill the queue.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    Calls calls;
    calls.queue = m_main.Get();  // alone on the queue: any event waiting is the timer's
    calls.sleepMs = c.callbackMs;
    kelcore::InterfacePtr<qvITimer> timer = NewTimer();
    ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &calls, c.delay, KEL_TIMER_REPEATING_PRECISE), KEL_OK);
    // Several calls are needed, since events that pile up during one call are seen in a later one.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return calls.count >= 5; }, 5000));
    EXPECT_FALSE(calls.backlog) << "another event of the timer was queued while its callback ran";
    // Meanwhile the timer thread goes on serving other timers.
    calls.queue = nullptr;
    // The queue check is off from here on, because this timer's own event may now wait there as
    // well.
    Calls other;
    kelcore::InterfacePtr<qvITimer> oneShot = NewTimer();
    ASSERT_EQ(oneShot->InitWithFunction(&Calls::Count, &other, 30, KEL_TIMER_ONE_SHOT), KEL_OK);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return other.count > 0; }, 5000));
    timer->Cancel();
    // Handles an event that was posted before the Cancel. The next case's check relies on a queue
    // that holds nothing but its own timer's events.
    testsupport::PumpFor(50);
  }
}

TEST_F(Timers, ALongestDelayStaysInsideTheWrapLimit) {
  Calls calls;
  kelcore::InterfacePtr<qvITimer> timer = NewTimer();
  // Too long for the tick range: the delay is cut to 0x7FFFFFFF ticks. On a counter that wraps at
  // 32 bits, a due time further away than half the range would look like one already past.
  ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &calls, 0xFFFFFFF0u, KEL_TIMER_REPEATING_PRECISE), KEL_OK);
  uint32 delay = 0;
  EXPECT_EQ(timer->GetDelay(&delay), KEL_OK);
  EXPECT_EQ(delay, KEL_IntervalToMilliseconds(0x7FFFFFFF)) << "ticks that overflow are the longest distance";
  // Re-armed from its far due time, it must not wrap round into the past.
  ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &calls, 0x7FFFFFFFu, KEL_TIMER_REPEATING_PRECISE), KEL_OK);
  testsupport::PumpFor(300);
  // A due time that had wrapped into the past would have fired during the 300 ms of pumping.
  EXPECT_EQ(calls.count, 0);
}

TEST_F(Timers, IdleTimersWaitForTheMainThreadInIdleMode) {
  kelcore::InterfacePtr<qvITimerManager> manager;
  ASSERT_EQ(m_components->CreateInstanceByContractID(KEL_TIMER_MANAGER_CONTRACTID, nullptr, qvITimerManager::kIID,
                                                     manager.ReceiveVoid()),
            KEL_OK);
  // Starts as true to show that GetIdleMode writes the false that is expected.
  bool on = true;
  EXPECT_EQ(manager->GetIdleMode(&on), KEL_OK);
  EXPECT_FALSE(on);
  ASSERT_EQ(manager->SetIdleMode(true), KEL_OK);
  EXPECT_EQ(manager->SetIdleMode(false), KEL_E_FAIL) << "the mode can only be switched on";

  Calls idle, busy;
  kelcore::InterfacePtr<qvITimer> idleTimer = NewTimer();
  kelcore::InterfacePtr<qvITimer> busyTimer = NewTimer();
  // A timer counts as idle unless told otherwise: idleTimer is left as made, while busyTimer is
  // taken out through this interface before it is armed.
  kelcore::InterfacePtr<qvITimerIdleFlag> flag;
  ASSERT_EQ(busyTimer->QueryInterface(qvITimerIdleFlag::kIID, flag.ReceiveVoid()), KEL_OK);
  ASSERT_EQ(flag->SetIdle(false), KEL_OK);
  ASSERT_EQ(idleTimer->InitWithFunction(&Calls::Count, &idle, 0, KEL_TIMER_ONE_SHOT), KEL_OK);
  ASSERT_EQ(busyTimer->InitWithFunction(&Calls::Count, &busy, 0, KEL_TIMER_ONE_SHOT), KEL_OK);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return busy.count > 0; }, 5000));
  bool waiting = false;
  // busy having fired does not prove that the idle timer's event has been handled, so the test
  // waits until the manager reports it.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return KEL_SUCCEEDED(manager->HasIdleTimers(&waiting)) && waiting; }, 5000));
  EXPECT_EQ(idle.count, 0);

  // Off the main thread the call succeeds but fires nothing, so the result alone does not tell
  // whether a timer ran.
  loops::Worker worker([&] { EXPECT_EQ(manager->FireFirstIdleTimer(), KEL_OK); });
  ASSERT_TRUE(worker.Finish(5000));
  EXPECT_EQ(idle.count, 0) << "only the main thread fires idle timers";
  EXPECT_EQ(manager->FireFirstIdleTimer(), KEL_OK);
  // No pumping in between: FireFirstIdleTimer runs the callback before it returns.
  EXPECT_EQ(idle.count, 1);
  EXPECT_EQ(manager->HasIdleTimers(&waiting), KEL_OK);
  EXPECT_FALSE(waiting);
}

TEST_F(Timers, WhileAsleepNothingFiresAndWakingCountsDelaysAfresh) {
  Calls calls;
  kelcore::InterfacePtr<qvITimer> timer = NewTimer();
  ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &calls, 60, KEL_TIMER_ONE_SHOT), KEL_OK);
  kelcore::InterfacePtr<qvIObserverService> observers = Observers();
  ASSERT_EQ(observers->NotifyObservers(nullptr, "sleep_notification", nullptr), KEL_OK);
  // More than four times the delay, so the timer falls due while asleep.
  testsupport::PumpFor(250);
  EXPECT_EQ(calls.count, 0);
  ASSERT_EQ(observers->NotifyObservers(nullptr, "wake_notification", nullptr), KEL_OK);
  // A timer that fell due during the sleep is not lost; it still fires after the wake.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return calls.count > 0; }, 5000));
}

TEST_F(Timers, ShutdownEndsASleepingTimerThread) {
  Calls calls;
  kelcore::InterfacePtr<qvITimer> timer = NewTimer();
  // Arming needs the timer thread, so this makes sure that there is one to put to sleep. The 10
  // seconds keep the timer waiting throughout.
  ASSERT_EQ(timer->InitWithFunction(&Calls::Count, &calls, 10000, KEL_TIMER_ONE_SHOT), KEL_OK);
  ASSERT_EQ(Observers()->NotifyObservers(nullptr, "sleep_notification", nullptr), KEL_OK);
  // Drops the references and shuts down here instead of in TearDown, without a wake notification,
  // so the shutdown itself has to get the sleeping thread to end. The inner watchdog runs out
  // before the fixture's 30 seconds and names the cause.
  timer.Reset();
  m_main.Reset();
  m_components.Reset();
  loops::Watchdog watchdog(10000, "KEL_Shutdown waits for a sleeping timer thread");
  KEL_Shutdown(m_services.Detach());
}

TEST_F(Timers, WhenTheTimerThreadCannotStartEveryArmingLearnsIt) {
#ifndef _WIN64
  GTEST_SKIP() << "the runtime's thread start is refused through an import patch on x86_64 only";
#else
  // Has to be in place before the first arming, which is when the timer thread is needed. It
  // replaces the entry through which nspr4.dll calls _beginthreadex.
  ImportPatch noThreads(L"nspr4.dll", "msvcrt.dll", "_beginthreadex", reinterpret_cast<void*>(&RefuseThreadStart));
  ASSERT_TRUE(noThreads.Installed());
  Calls calls;
  // Starts as KEL_OK, so a worker that never got its answer fails the check below.
  std::atomic<qvresult> elsewhere{KEL_OK};
  // Arms at about the same time as the main thread, so that one may be waiting for the thread
  // start that the other has begun. Both have to be told of the failure.
  loops::Worker worker([&] {
    kelcore::InterfacePtr<qvITimer> timer = NewTimer();
    elsewhere = timer->InitWithFunction(&Calls::Count, &calls, 10, KEL_TIMER_ONE_SHOT);
  });
  kelcore::InterfacePtr<qvITimer> timer = NewTimer();
  EXPECT_EQ(timer->InitWithFunction(&Calls::Count, &calls, 10, KEL_TIMER_ONE_SHOT), KEL_E_FAIL);
  ASSERT_TRUE(worker.Finish(5000)) << "an arming waits for a timer thread that never came";
  EXPECT_EQ(elsewhere, KEL_E_FAIL);
  // An arming after the failed start gets the error as well, rather than waiting.
  EXPECT_EQ(timer->InitWithFunction(&Calls::Count, &calls, 10, KEL_TIMER_ONE_SHOT), KEL_E_FAIL);
#endif
}

namespace {
// A callback object that arms a timer of its own as it goes, which needs
// the timer thread's lock.
class ArmsOnRelease final : public qvITimerCallback {
 public:
  // Borrows the component manager; the fixture's reference has to outlast the callback.
  explicit ArmsOnRelease(qvIComponentManager* components) : m_components(components) {}
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = iid == qvIBase::kIID ? this : nullptr;
    if (*out) AddRef();
    return *out ? KEL_OK : KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  // The object lives on the test's stack, so a count of 0 does not delete it but starts the
  // arming. If the caller held the timer thread's lock, that arming could not finish. The new
  // timer is cancelled at once, long before its 1000 ms are up, so m_calls is not called back.
  KEL_METHOD_(uint32) Release() override {
    const uint32 left = --m_refs;
    if (left == 0) {
      kelcore::InterfacePtr<qvITimer> timer;
      m_components->CreateInstanceByContractID(KEL_TIMER_CONTRACTID, nullptr, qvITimer::kIID, timer.ReceiveVoid());
      if (timer) m_armed = timer->InitWithFunction(&Calls::Count, &m_calls, 1000, KEL_TIMER_ONE_SHOT);
      if (timer) timer->Cancel();
    }
    return left;
  }
  KEL_METHOD Notify(qvITimer*) override { return KEL_OK; }

  // Starts at 0 because the test takes no reference; those counted are the timer's.
  std::atomic<uint32> m_refs{0};
  // Keeps KEL_E_UNEXPECTED if the last Release never comes, so KEL_OK in the test proves both that
  // it came and that the arming worked.
  std::atomic<qvresult> m_armed{KEL_E_UNEXPECTED};

 private:
  qvIComponentManager* m_components;
  Calls m_calls;
};
}  // namespace

TEST_F(Timers, TheListsLastReferenceIsDroppedOutsideTheTimerThreadsLock) {
  ArmsOnRelease callback(m_components.Get());
  // Run on a worker so that a deadlock shows as a failed Finish instead of blocking the test's own
  // thread.
  loops::Worker worker([&] {
    kelcore::InterfacePtr<qvITimer> timer = NewTimer();
    // The 5 seconds keep the timer from falling due, so its end comes from the dropped reference
    // and not from firing.
    ASSERT_EQ(timer->InitWithCallbackObject(&callback, 5000, KEL_TIMER_ONE_SHOT), KEL_OK);
    // Dropping the last outside reference cancels the timer; the list's
    // reference goes, the timer with it, and its callback object arms anew.
  });
  ASSERT_TRUE(worker.Finish(5000)) << "the timer was destroyed under the timer thread's lock";
  EXPECT_EQ(callback.m_armed, KEL_OK);
}
