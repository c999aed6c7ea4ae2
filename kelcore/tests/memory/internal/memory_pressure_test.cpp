/*
 * Checks how memory trouble reaches observers: a failed allocation, a HeapMinimize call or the
 * flusher's low-memory check asks for a flush, which tells a recording observer the reason on the
 * main thread. The fixture installs a fake service manager, and each test chooses when the
 * observer and queue services can be found there, so missing services can be tried too. Flushes
 * that are not immediate wait in the main thread's queue until the test processes it, so counts
 * are compared before and after. The final tests use the memory service without the fixture.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "memory_guards.h"
#include "runtime/test_support.h"
#include "threads/test_runnable.h"
#include "fake_services.h"
#include "events/event_queue.h"
#include "services/memory_service.h"
#include "services/observer_service.h"
#include "kel/interface_ptr.h"
#include "threads/thread_object.h"

namespace {

// 16 bytes short of 4 GB, and so above the 2 GB limit that HugeAllocationsFail sets.
const uint32 kTooBig = 0xFFFFFFF0u;

using Reasons = std::vector<std::wstring>;

// Records every "memory-pressure" notice and whether it came on the main thread.
class PressureObserver final : public qvIObserver {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (iid == qvIObserver::kIID || iid == qvIBase::kIID) {
      *out = static_cast<qvIObserver*>(this);
      return 0;
    }
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return 1; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD Observe(qvIBase* subject, const char* topic, const char16* data) override {
    // The lock lets a notice that wrongly arrives on a worker be recorded while the test thread
    // reads the list.
    std::lock_guard<std::mutex> hold(m_lock);
    m_reasons.push_back(data ? data : L"(null)");
    // The two flags are never cleared, so one bad notice is still seen by a later check.
    if (std::string(topic) != KEL_MEMORY_PRESSURE_TOPIC) m_wrongTopic = true;
    if (!KEL_IsMainThread()) m_offMainThread = true;
    // Kept without a reference, for comparing addresses only.
    m_subject = subject;
    return 0;
  }
  // Empties the list as it returns it, so each notice counts for one check only.
  Reasons Take() {
    std::lock_guard<std::mutex> hold(m_lock);
    Reasons out;
    out.swap(m_reasons);
    return out;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_reasons.size();
  }

  std::mutex m_lock;
  Reasons m_reasons;
  bool m_wrongTopic = false;
  bool m_offMainThread = false;
  qvIBase* m_subject = nullptr;
};

class MemoryPressure : public ::testing::Test {
 protected:
  // Declared first, so the limit is in force before the other members are built and is lifted
  // after they are gone.
  HugeAllocationsFail m_hugeAllocationsFail;  // kTooBig fails on both targets
  void SetUp() override {
    ASSERT_EQ(KEL_SetMainThread(), 0);
    // Only this constructor is registered for all tests. The observer and queue services are left
    // out until a test calls the Provide methods.
    m_services.AddConstructor(KEL_EVENT_QUEUE_CONTRACTID, kelcore::EventQueueConstructor);
    qvIObserverService* observers = nullptr;
    ASSERT_EQ(
        kelcore::ObserverServiceConstructor(nullptr, qvIObserverService::kIID, reinterpret_cast<void**>(&observers)),
        0);
    ASSERT_EQ(observers->AddObserver(&m_observer, KEL_MEMORY_PRESSURE_TOPIC, false), 0);
    // This reference belongs to the fixture and is released in TearDown; FakeServices::Add takes
    // another of its own.
    m_observerService = observers;
  }
  // The order matters. The flusher stops first so that it posts nothing more, then the queue is
  // processed so that a pending flush ends: the memory service is a static object, and a flush
  // left pending would swallow the next test's requests. The queue reference goes before the
  // service that supplied it, and the main thread is given up last.
  void TearDown() override {
    kelcore::StopMemoryFlusher();
    ProcessMainThreadEvents();
    m_mainQueue.Reset();
    // The service drains and ends the main thread's queue as it goes.
    if (m_queueService) m_queueService->Release();
    if (m_observerService) m_observerService->Release();
    kelcore::ReleaseMainThread();
  }

  void ProvideObserverService() { m_services.Add(KEL_OBSERVER_SERVICE_CONTRACTID, m_observerService); }
  // The queue service, with the main thread's native queue.
  void ProvideQueueService() {
    ASSERT_EQ(kelcore::EventQueueServiceConstructor(nullptr, qvIEventQueueService::kIID,
                                                    reinterpret_cast<void**>(&m_queueService)),
              0);
    m_services.Add(KEL_EVENT_QUEUE_SERVICE_CONTRACTID, m_queueService);
    ASSERT_EQ(m_queueService->GetQueueForThread(KEL_EVENT_QUEUE_MAIN_THREAD, m_mainQueue.Receive()), 0);
  }
  // Does nothing in tests that never provided the queue service.
  void ProcessMainThreadEvents() {
    if (m_mainQueue) m_mainQueue->ProcessPendingEvents();
  }
  bool MainThreadHasPendingEvents() {
    bool pending = false;
    if (m_mainQueue) m_mainQueue->HasPendingEvents(&pending);
    return pending;
  }

  // Processes the main thread's queue until `count` notices have arrived (or
  // a bounded wait ran out), then once more so that extra ones would show.
  Reasons ProcessUntil(size_t count) {
    // The test itself runs on the main thread, so the queue has to be processed inside the wait;
    // merely sleeping would never deliver a notice. With a `count` of 0 the condition holds at
    // once and the call just drains the queue. After a timeout the caller's comparison shows what
    // is lacking.
    WaitUntil([&] {
      ProcessMainThreadEvents();
      return m_observer.Count() >= count;
    });
    ProcessMainThreadEvents();
    EXPECT_FALSE(m_observer.m_offMainThread);
    EXPECT_FALSE(m_observer.m_wrongTopic);
    return m_observer.Take();
  }

  PressureObserver m_observer;  // outlives the services, which may still hold it
  FakeServices m_services;
  qvIObserverService* m_observerService = nullptr;
  qvIEventQueueService* m_queueService = nullptr;
  kelcore::InterfacePtr<qvIEventQueue> m_mainQueue;
};

}  // namespace

TEST_F(MemoryPressure, AllocationFailuresOnAWorkerAreToldOnceOnTheMainThread) {
  ProvideObserverService();
  ProvideQueueService();
  OnWorker([] {
    // Two failed Alloc calls and one failed Realloc give a single notice, because the first leaves
    // a flush pending that the others join.
    EXPECT_EQ(KEL_Alloc(kTooBig), nullptr);
    EXPECT_EQ(KEL_Alloc(kTooBig), nullptr);
    void* block = KEL_Alloc(16);
    EXPECT_EQ(KEL_Realloc(block, kTooBig), nullptr);
    KEL_Free(block);  // kept by the failed resize
  });
  EXPECT_EQ(m_observer.Count(), 0u) << "nothing is told before the main thread runs";
  EXPECT_EQ(ProcessUntil(1), (Reasons{L"alloc-failure"}));
  EXPECT_EQ(m_observer.m_subject, static_cast<qvIBase*>(kelcore::MemoryService()));

  // The flush is over: the next failure is told again.
  EXPECT_EQ(KEL_Realloc(nullptr, kTooBig), nullptr);
  EXPECT_EQ(ProcessUntil(1), (Reasons{L"alloc-failure"}));
}

TEST_F(MemoryPressure, HeapMinimizeImmediateOnlyOnTheMainThread) {
  ProvideObserverService();
  ProvideQueueService();
  qvIMemory* memory = nullptr;
  ASSERT_EQ(KEL_GetMemory(&memory), 0);

  // An immediate request would have to notify on the calling thread, so a worker is refused and
  // nothing is queued in its place.
  OnWorker([memory] { EXPECT_EQ(memory->HeapMinimize(true), KEL_E_FAIL); });
  EXPECT_FALSE(MainThreadHasPendingEvents());
  EXPECT_EQ(m_observer.Count(), 0u);

  EXPECT_EQ(memory->HeapMinimize(true), 0);
  EXPECT_EQ(m_observer.Take(), (Reasons{L"heap-minimize"})) << "told before HeapMinimize returned";

  // A request that is not immediate is accepted from a worker, but it is told only when the main
  // thread processes its queue.
  OnWorker([memory] { EXPECT_EQ(memory->HeapMinimize(false), 0); });
  EXPECT_EQ(m_observer.Count(), 0u);
  EXPECT_EQ(ProcessUntil(1), (Reasons{L"heap-minimize"}));
}

TEST_F(MemoryPressure, RequestsWhileOneIsPendingAreMerged) {
  ProvideObserverService();
  ProvideQueueService();
  qvIMemory* memory = kelcore::MemoryService();
  EXPECT_EQ(memory->HeapMinimize(false), 0);
  EXPECT_EQ(KEL_Alloc(kTooBig), nullptr);
  // Succeeds although nothing has been told yet. The merged flush keeps the reason of the first
  // request, so "alloc-failure" does not appear.
  EXPECT_EQ(memory->HeapMinimize(true), 0);
  EXPECT_EQ(m_observer.Count(), 0u) << "the immediate request joined the pending one";
  EXPECT_EQ(ProcessUntil(1), (Reasons{L"heap-minimize"}));
}

TEST_F(MemoryPressure, AFlushThatCannotBePostedIsNotLeftPending) {
  ProvideObserverService();
  // No queue service yet: the post fails.
  EXPECT_TRUE(KEL_FAILED(kelcore::MemoryService()->HeapMinimize(false)));
  // This failure cannot be posted either, and is not told later.
  EXPECT_EQ(KEL_Alloc(kTooBig), nullptr);

  ProvideQueueService();
  // Were the failed flush still marked as pending, this request would join it and never be told.
  OnWorker([] { EXPECT_EQ(KEL_Alloc(kTooBig), nullptr); });
  EXPECT_EQ(ProcessUntil(1), (Reasons{L"alloc-failure"}));
}

TEST_F(MemoryPressure, WithoutAnObserverServiceTheFlushEndsQuietly) {
  // An immediate flush on the main thread needs no queue service. The calls before the observer
  // service exists succeed without telling anyone, and they are not made up for later: the last
  // call yields exactly one notice.
  qvIMemory* memory = kelcore::MemoryService();
  EXPECT_EQ(memory->HeapMinimize(true), 0);
  EXPECT_EQ(memory->HeapMinimize(true), 0);
  ProvideObserverService();
  EXPECT_EQ(memory->HeapMinimize(true), 0);
  EXPECT_EQ(m_observer.Take(), (Reasons{L"heap-minimize"}));
}

TEST_F(MemoryPressure, FlusherReportsLowMemoryOnTheMainThread) {
  ProvideObserverService();
  ProvideQueueService();
  // The function passed in stands for the real low-memory check and says yes every 10 ms.
  ASSERT_EQ(kelcore::StartMemoryFlusher(KEL_MillisecondsToInterval(10), [] { return true; }), 0);
  EXPECT_EQ(kelcore::StartMemoryFlusher(), KEL_E_FAIL);
  Reasons told = ProcessUntil(1);
  ASSERT_FALSE(told.empty());
  // Several checks may have reported by now, so only the first reason is compared.
  EXPECT_EQ(told.front(), L"low-memory");

  kelcore::StopMemoryFlusher();
  // Clears a flush posted before the stop, so that anything pending after the sleep must be new.
  // The 60 ms cover six intervals.
  ProcessUntil(0);
  KEL_Sleep(KEL_MillisecondsToInterval(60));
  EXPECT_FALSE(MainThreadHasPendingEvents()) << "a stopped flusher asks for nothing";
}

TEST_F(MemoryPressure, FlusherStopsWithoutWaitingForItsInterval) {
  ASSERT_EQ(kelcore::StartMemoryFlusher(), 0);
  // Gives the flusher time to begin its wait, so that the stop has to interrupt it.
  KEL_Sleep(KEL_MillisecondsToInterval(20));
  KEL_Interval start = KEL_IntervalNow();
  kelcore::StopMemoryFlusher();
  EXPECT_LT(KEL_IntervalToMilliseconds(KEL_IntervalNow() - start), 5000u);
  // And it can be started again afterwards.
  ASSERT_EQ(kelcore::StartMemoryFlusher(KEL_SecondsToInterval(60), [] { return false; }), 0);
  // A stop that waited out this interval would hold the test for a minute.
  kelcore::StopMemoryFlusher();
}

TEST(MemoryService, StaticObject) {
  qvIMemory* memory = nullptr;
  ASSERT_EQ(KEL_GetMemory(&memory), 0);
  EXPECT_EQ(memory, kelcore::MemoryService());
  EXPECT_EQ(memory->AddRef(), 1u);
  EXPECT_EQ(memory->Release(), 1u);
  // One Release more than AddRef: the count stays at 1 and the static object remains usable below.
  EXPECT_EQ(memory->Release(), 1u);

  void* out = nullptr;
  EXPECT_EQ(memory->QueryInterface(qvIBase::kIID, &out), 0);
  EXPECT_EQ(out, static_cast<qvIBase*>(memory));
  EXPECT_EQ(memory->QueryInterface(qvIObserver::kIID, &out), KEL_E_NOINTERFACE);
  // `out` held the object from the query before, so this shows that a refused query clears it.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(kelcore::MemoryServiceConstructor(memory, qvIMemory::kIID, &out), KEL_E_NOAGGREGATION);
  EXPECT_EQ(kelcore::MemoryServiceConstructor(nullptr, qvIMemory::kIID, &out), 0);
  // The constructor hands out the one static object instead of making a new one.
  EXPECT_EQ(out, memory);

  auto* block = static_cast<char*>(memory->Alloc(8));
  ASSERT_NE(block, nullptr);
  // Eight bytes take in the terminator, so the text can be compared after the block has grown.
  memcpy(block, "1234567", 8);
  block = static_cast<char*>(memory->Realloc(block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "1234567");
  memory->Free(block);

  bool low = true;
  // The answer depends on the machine, so only the result code is checked.
  EXPECT_EQ(memory->IsLowMemory(&low), 0);
  EXPECT_EQ(memory->IsLowMemory(nullptr), KEL_E_POINTER);
}

TEST(MemoryService, PageFileIsLowBelowATenth) {
  struct Case {
    uint64 available, total;
    bool low;
  } cases[] = {
      {99, 1000, true},    // 9.9 %
      {100, 1000, false},  // exactly 10 %
      {101, 1000, false},
      {0, 0, false},
      {0, 1, true},
      {429496729u, 4294967295u, true},  // needs more than 32 bits when multiplied
      {429496730u, 4294967295u, false},
  };
  // The limit is strict: 99 of 1000 is low, since 990 is less than 1000, while 100 is not. In the
  // last case ten times 429496730 is 4294967300, just above the total; cut to 32 bits it would be
  // 4 and wrongly count as low.
  for (const Case& c : cases) {
    EXPECT_EQ(kelcore::PageFileIsLow(c.available, c.total), c.low) << c.available << "/" << c.total;
  }
}
