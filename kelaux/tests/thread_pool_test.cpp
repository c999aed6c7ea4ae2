// The thread pool: order by key, cancels, the idle time-out, shutdown (also
// from one of its own tasks and from the framework's shutdown notice), and
// a worker that cannot be started. Every wait is bounded.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bounded.h"
#include "import_patch.h"
#include "kelaux/thread_pool.h"
#include "module_support.h"

namespace {

#ifdef _WIN64
// The core library's lock as kelaux calls it: the next call on a thread
// that asked for it throws, as a misused or broken lock would.
thread_local bool t_failNextLock = false;
void(__cdecl* g_realMutexLock)(KEL_Mutex*) = nullptr;
void __cdecl ThrowingMutexLock(KEL_Mutex* lock) {
  if (t_failNextLock) {
    t_failNextLock = false;
    throw std::runtime_error("the lock failed");
  }
  g_realMutexLock(lock);
}

// The runtime's thread start, refused as when no stack can be had.
uintptr_t __cdecl RefuseThreadStart(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*) {
  errno = EAGAIN;
  return 0;
}
#endif

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kBound = 10s;  // for anything that must happen

// What the tasks of one test did, in order.
class Journal {
 public:
  void Add(int32 key, DWORD thread) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_keys.push_back(key);
    m_threads.push_back(thread);
    m_changed.notify_all();
  }
  bool WaitForCount(size_t count, std::chrono::milliseconds limit = kBound) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, limit, [&] { return m_keys.size() >= count; });
  }
  std::vector<int32> Keys() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_keys;
  }
  std::vector<DWORD> Threads() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_threads;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<int32> m_keys;
  std::vector<DWORD> m_threads;
};

// A gate that tasks wait at until the test opens it (or the bound passes).
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_open = true;
    m_changed.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> hold(m_lock);
    ++m_waiting;
    m_changed.notify_all();
    m_changed.wait_for(hold, kBound, [&] { return m_open; });
  }
  bool WaitForWaiters(int count) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, kBound, [&] { return m_waiting >= count; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_open = false;
  int m_waiting = 0;
};

// A runnable that waits at its gate (if any), runs its action and writes
// its key to the journal.
class Task final : public qvIRunnable {
 public:
  Task(Journal* journal, int32 key, Gate* gate = nullptr) : m_journal(journal), m_key(key), m_gate(gate) {}
  // A worker releases its task just after running it, when the test may
  // already have seen the run: the task stays until the pool lets it go.
  ~Task() {
    auto until = Clock::now() + kBound;
    while (m_refs.load() > 1 && Clock::now() < until) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(m_refs.load(), 1u) << "the pool still holds task " << m_key;
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIRunnable>(this)});
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override { return --m_refs; }

  KEL_METHOD Run() override {
    if (m_gate) m_gate->Pass();
    qvresult rv = m_action ? m_action() : KEL_OK;
    if (m_journal) m_journal->Add(m_key, GetCurrentThreadId());
    return rv;
  }

  std::function<qvresult()> m_action;
  std::atomic<uint32> m_refs{1};  // the test's own

 private:
  Journal* m_journal;
  int32 m_key;
  Gate* m_gate;
};

// Waits for a thread to end, by its id.
bool ThreadEndsWithin(DWORD id, std::chrono::milliseconds limit) {
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
  if (!thread) return true;  // already gone
  DWORD waited = WaitForSingleObject(thread, static_cast<DWORD>(limit.count()));
  CloseHandle(thread);
  return waited == WAIT_OBJECT_0;
}

// Until the framework's start-up registers its observer service, the
// process's component manager gets this small one, which keeps strong
// references and tells the observers of a topic in order.
class StandInObserverService final : public qvIObserverService, public qvIFactory {
 public:
  static void RegisterUnlessPresent() {
    kelcore::InterfacePtr<qvIServiceManager> services;
    ASSERT_EQ(KEL_GetServices(services.Receive()), KEL_OK);
    kelcore::InterfacePtr<qvIObserverService> present;
    if (KEL_SUCCEEDED(services->GetServiceByContractID(KEL_OBSERVER_SERVICE_CONTRACTID,
                                                       qvIObserverService::kIID, present.ReceiveVoid()))) {
      return;
    }
    kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
    ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
    static StandInObserverService* service = new StandInObserverService;  // lives as long as the process
    const qvID cid = KEL_OBSERVER_SERVICE_CID;
    ASSERT_EQ(registrar->RegisterFactory(cid, "Observer Service", KEL_OBSERVER_SERVICE_CONTRACTID,
                                         static_cast<qvIFactory*>(service)),
              KEL_OK);
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out,
                                 {KEL::Iface<qvIObserverService>(this), KEL::Iface<qvIFactory>(this)});
  }
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }

  KEL_METHOD CreateInstance(qvIBase* outer, const qvID& iid, void** out) override {
    if (outer) return KEL_E_NOAGGREGATION;
    return QueryInterface(iid, out);
  }
  KEL_METHOD LockFactory(bool) override { return KEL_OK; }

  KEL_METHOD AddObserver(qvIObserver* observer, const char* topic, bool holdWeak) override {
    if (!observer || !topic || holdWeak) return KEL_E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    observer->AddRef();
    m_observers.push_back({observer, topic});
    return KEL_OK;
  }
  KEL_METHOD RemoveObserver(qvIObserver*, const char*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD NotifyObservers(qvIBase* subject, const char* topic, const char16* data) override {
    std::vector<qvIObserver*> told;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      for (auto& entry : m_observers) {
        if (entry.second == topic) told.push_back(entry.first);
      }
    }
    for (qvIObserver* observer : told) observer->Observe(subject, topic, data);
    return KEL_OK;
  }
  KEL_METHOD EnumerateObservers(const char*, qvIEnumerator**) override { return KEL_E_NOTIMPL; }

 private:
  std::mutex m_lock;
  std::vector<std::pair<qvIObserver*, std::string>> m_observers;
};

class ThreadPoolTest : public AuxModuleTest {
 protected:
  void SetUp() override {
    StandInObserverService::RegisterUnlessPresent();
    const qvID cid = KEL_THREAD_POOL_CID;
    m_pool = Create<IThreadPool>(cid);
    ASSERT_TRUE(m_pool);
  }
  void TearDown() override {
    if (m_pool) {
      EXPECT_TRUE(FinishesWithin(kBound, [pool = m_pool] { pool->Shutdown(); }));
    }
  }

  // A started pool with one worker held at `gate` by a task of key 1000.
  void StartWithBusyWorker(Task& blocker, Gate& gate) {
    ASSERT_EQ(m_pool->SetMaxThreads(1), KEL_OK);
    ASSERT_EQ(m_pool->Start(), KEL_OK);
    ASSERT_EQ(m_pool->Enqueue(&blocker, 1000), KEL_OK);
    ASSERT_TRUE(gate.WaitForWaiters(1));
  }

  kelcore::InterfacePtr<IThreadPool> m_pool;
};

TEST_F(ThreadPoolTest, SettingsStartAsDocumented) {
  int32 value = -1;
  EXPECT_EQ(m_pool->GetStackSize(&value), KEL_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(m_pool->GetPriority(&value), KEL_OK);
  EXPECT_EQ(value, KEL_PRIORITY_NORMAL);
  EXPECT_EQ(m_pool->GetScope(&value), KEL_OK);
  EXPECT_EQ(value, KEL_GLOBAL_THREAD);
  EXPECT_EQ(m_pool->GetMaxThreads(&value), KEL_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(m_pool->GetIdleTimeout(&value), KEL_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(m_pool->SetIdleTimeout(250), KEL_OK);
  EXPECT_EQ(m_pool->GetIdleTimeout(&value), KEL_OK);
  EXPECT_EQ(value, 250);
  EXPECT_EQ(m_pool->GetMaxThreads(nullptr), KEL_E_POINTER);

  kelcore::InterfacePtr<qvIRunnable> runnable;
  EXPECT_EQ(m_pool->QueryInterface(qvIRunnable::kIID, runnable.ReceiveVoid()), KEL_OK);
  kelcore::InterfacePtr<qvIObserver> observer;
  EXPECT_EQ(m_pool->QueryInterface(qvIObserver::kIID, observer.ReceiveVoid()), KEL_OK);
}

TEST_F(ThreadPoolTest, EnqueueNeedsAStartedPool) {
  Journal journal;
  Task task(&journal, 1);
  EXPECT_EQ(m_pool->Enqueue(&task, 1), KEL_E_UNEXPECTED);
  qvIRunnable* many[] = {&task, &task};
  EXPECT_EQ(m_pool->EnqueueMany(2, many, 1), KEL_E_UNEXPECTED);
  EXPECT_EQ(task.m_refs.load(), 1u);  // not kept

  ASSERT_EQ(m_pool->Start(), KEL_OK);
  ASSERT_EQ(m_pool->Enqueue(&task, 1), KEL_OK);
  EXPECT_TRUE(journal.WaitForCount(1));
  ASSERT_EQ(m_pool->Shutdown(), KEL_OK);
  EXPECT_EQ(m_pool->Enqueue(&task, 1), KEL_E_UNEXPECTED);

  // Start again after Shutdown: the pool runs once more.
  ASSERT_EQ(m_pool->Start(), KEL_OK);
  ASSERT_EQ(m_pool->Enqueue(&task, 1), KEL_OK);
  EXPECT_TRUE(journal.WaitForCount(2));
}

TEST_F(ThreadPoolTest, LargestKeyRunsFirst) {
  Journal journal;
  Gate gate;
  Task blocker(nullptr, 1000, &gate);
  StartWithBusyWorker(blocker, gate);

  std::vector<int32> keys = {1, 5, 3, -2, 40, 7};
  std::vector<std::unique_ptr<Task>> tasks;
  for (int32 key : keys) {
    tasks.push_back(std::make_unique<Task>(&journal, key));
    if (key == 5) tasks.back()->m_action = [] { return KEL_E_FAIL; };  // a failure changes nothing
    ASSERT_EQ(m_pool->Enqueue(tasks.back().get(), key), KEL_OK);
  }
  gate.Open();
  ASSERT_TRUE(journal.WaitForCount(keys.size()));
  EXPECT_EQ(journal.Keys(), (std::vector<int32>{40, 7, 5, 3, 1, -2}));
  EXPECT_TRUE(FinishesWithin(kBound, [pool = m_pool] { pool->Shutdown(); }));
  for (auto& task : tasks) EXPECT_EQ(task->m_refs.load(), 1u);  // each released after its run
}

TEST_F(ThreadPoolTest, CancelsTakeOnlyQueuedTasks) {
  struct Case {
    const char* name;
    std::function<qvresult(IThreadPool*)> cancel;
    std::vector<int32> ran;
  } cases[] = {
      {"key 3", [](IThreadPool* p) { return p->CancelQueued(3); }, {5, 4, 2, 1}},
      {"range 2-4", [](IThreadPool* p) { return p->CancelQueuedRange(2, 4); }, {5, 1}},
      {"range 4-2", [](IThreadPool* p) { return p->CancelQueuedRange(4, 2); }, {5, 4, 3, 2, 1}},
      {"all", [](IThreadPool* p) { return p->CancelAllQueued(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qvID cid = KEL_THREAD_POOL_CID;
    m_pool = Create<IThreadPool>(cid);
    Journal journal;
    Gate gate;
    Task blocker(&journal, 1000, &gate);
    StartWithBusyWorker(blocker, gate);
    std::vector<std::unique_ptr<Task>> tasks;
    for (int32 key = 1; key <= 5; ++key) {
      tasks.push_back(std::make_unique<Task>(&journal, key));
      ASSERT_EQ(m_pool->Enqueue(tasks.back().get(), key), KEL_OK);
    }
    ASSERT_EQ(c.cancel(m_pool.Get()), KEL_OK);
    // Cancelled tasks are released at once; the others stay queued.
    for (int32 key = 1; key <= 5; ++key) {
      bool kept = std::find(c.ran.begin(), c.ran.end(), key) != c.ran.end();
      EXPECT_EQ(tasks[key - 1]->m_refs.load(), kept ? 2u : 1u) << "key " << key;
    }
    // The running task is not touched by any cancel.
    gate.Open();
    ASSERT_TRUE(journal.WaitForCount(1 + c.ran.size()));
    std::vector<int32> ran = journal.Keys();
    EXPECT_EQ(ran.front(), 1000);
    ran.erase(ran.begin());
    EXPECT_EQ(ran, c.ran);
    EXPECT_TRUE(FinishesWithin(kBound, [pool = m_pool] { pool->Shutdown(); }));
    for (auto& task : tasks) EXPECT_EQ(task->m_refs.load(), 1u);
  }
}

TEST_F(ThreadPoolTest, IdleWorkersEndAfterTheTimeOut) {
  ASSERT_EQ(m_pool->SetIdleTimeout(100), KEL_OK);
  ASSERT_EQ(m_pool->Start(), KEL_OK);
  Journal journal;
  Task first(&journal, 1);
  ASSERT_EQ(m_pool->Enqueue(&first, 1), KEL_OK);
  ASSERT_TRUE(journal.WaitForCount(1));
  auto emptied = Clock::now();
  DWORD worker = journal.Threads()[0];
  EXPECT_TRUE(ThreadEndsWithin(worker, 5000ms));
  EXPECT_GE(Clock::now() - emptied, 50ms);

  // The next task gets a new worker.
  Task second(&journal, 2);
  ASSERT_EQ(m_pool->Enqueue(&second, 2), KEL_OK);
  ASSERT_TRUE(journal.WaitForCount(2));
  EXPECT_NE(journal.Threads()[1], worker);
}

TEST_F(ThreadPoolTest, WithoutTimeOutIdleWorkersStay) {
  ASSERT_EQ(m_pool->Start(), KEL_OK);
  Journal journal;
  Task first(&journal, 1);
  ASSERT_EQ(m_pool->Enqueue(&first, 1), KEL_OK);
  ASSERT_TRUE(journal.WaitForCount(1));
  DWORD worker = journal.Threads()[0];
  EXPECT_FALSE(ThreadEndsWithin(worker, 500ms));

  // The idle worker is woken for the next task.
  Task second(&journal, 2);
  ASSERT_EQ(m_pool->Enqueue(&second, 2), KEL_OK);
  ASSERT_TRUE(journal.WaitForCount(2));
  EXPECT_EQ(journal.Threads()[1], worker);
  ASSERT_TRUE(FinishesWithin(kBound, [pool = m_pool] { pool->Shutdown(); }));
  EXPECT_TRUE(ThreadEndsWithin(worker, 5000ms));
}

TEST_F(ThreadPoolTest, EnqueueManyStartsWorkersUpToTheMaximum) {
  Journal journal;
  Gate gate;
  Task blocker(&journal, 1000, &gate);
  ASSERT_EQ(m_pool->SetMaxThreads(3), KEL_OK);
  ASSERT_EQ(m_pool->Start(), KEL_OK);
  ASSERT_EQ(m_pool->Enqueue(&blocker, 1000), KEL_OK);
  ASSERT_TRUE(gate.WaitForWaiters(1));

  std::vector<std::unique_ptr<Task>> tasks;
  std::vector<qvIRunnable*> runnables;
  for (int i = 0; i < 20; ++i) {
    tasks.push_back(std::make_unique<Task>(&journal, i));
    tasks.back()->m_action = [] {
      std::this_thread::sleep_for(2ms);
      return KEL_OK;
    };
    runnables.push_back(tasks.back().get());
  }
  ASSERT_EQ(m_pool->EnqueueMany(20, runnables.data(), 7), KEL_OK);
  ASSERT_TRUE(journal.WaitForCount(20));
  std::vector<DWORD> threads = journal.Threads();
  std::set<DWORD> workers(threads.begin(), threads.end());
  EXPECT_LE(workers.size(), 2u);  // 3 - the one held by the blocker
  gate.Open();
  ASSERT_TRUE(journal.WaitForCount(21));
  EXPECT_EQ(journal.Keys().back(), 1000);
  ASSERT_TRUE(FinishesWithin(kBound, [pool = m_pool] { pool->Shutdown(); }));
  for (auto& task : tasks) EXPECT_EQ(task->m_refs.load(), 1u);
}

TEST_F(ThreadPoolTest, ShutdownWaitsForARunningTaskAndDropsTheQueue) {
  Journal journal;
  Gate gate;
  Task blocker(&journal, 1000, &gate);
  StartWithBusyWorker(blocker, gate);
  Task queued(&journal, 1);
  ASSERT_EQ(m_pool->Enqueue(&queued, 1), KEL_OK);

  BoundedRun stopper([pool = m_pool] { pool->Shutdown(); });
  // Longer than one 2-second slice of the wait.
  EXPECT_FALSE(stopper.WaitFor(2500ms));
  EXPECT_EQ(queued.m_refs.load(), 1u);  // dropped and released at once
  gate.Open();
  EXPECT_TRUE(stopper.WaitFor(kBound));
  EXPECT_EQ(journal.Keys(), (std::vector<int32>{1000}));
}

TEST_F(ThreadPoolTest, ShutdownFromItsOwnTaskWaitsForTheOthersOnly) {
  Journal journal;
  Gate gate;
  Task blocker(&journal, 1000, &gate);
  ASSERT_EQ(m_pool->SetMaxThreads(2), KEL_OK);
  ASSERT_EQ(m_pool->Start(), KEL_OK);
  ASSERT_EQ(m_pool->Enqueue(&blocker, 1000), KEL_OK);
  ASSERT_TRUE(gate.WaitForWaiters(1));

  std::atomic<bool> shutdownReturned{false};
  Task stopper(&journal, 1);
  IThreadPool* pool = m_pool.Get();
  stopper.m_action = [&] {
    qvresult rv = pool->Shutdown();
    shutdownReturned = true;
    return rv;
  };
  ASSERT_EQ(m_pool->Enqueue(&stopper, 1), KEL_OK);
  // The other worker's task still runs: Shutdown waits for it.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(shutdownReturned);
  gate.Open();
  ASSERT_TRUE(journal.WaitForCount(2));
  EXPECT_TRUE(shutdownReturned);
  EXPECT_EQ(journal.Keys(), (std::vector<int32>{1000, 1}));
  // Both workers end: the one that stopped the pool after its task.
  for (DWORD thread : journal.Threads()) EXPECT_TRUE(ThreadEndsWithin(thread, 5000ms));
  EXPECT_EQ(m_pool->Enqueue(&stopper, 1), KEL_E_UNEXPECTED);
}

TEST_F(ThreadPoolTest, AWorkerThatCannotStartLeavesNoTaskBehind) {
  ASSERT_EQ(m_pool->Start(), KEL_OK);
  // No thread gets a stack this large in a 32-bit process; a 64-bit one
  // grants it, so there the runtime's thread start itself fails.
  ASSERT_EQ(m_pool->SetStackSize(0x7FF00000), KEL_OK);
  std::optional<ImportPatch> noThreads;
#ifdef _WIN64
  noThreads.emplace(L"nspr4.dll", "msvcrt.dll", "_beginthreadex", reinterpret_cast<void*>(&RefuseThreadStart));
  ASSERT_TRUE(noThreads->Installed());
#endif
  Journal journal;
  Task refused(&journal, 1);
  EXPECT_TRUE(KEL_FAILED(m_pool->Enqueue(&refused, 1)));
  EXPECT_EQ(refused.m_refs.load(), 1u);
  Task refusedToo(&journal, 2);
  qvIRunnable* many[] = {&refused, &refusedToo, &refused};
  EXPECT_TRUE(KEL_FAILED(m_pool->EnqueueMany(3, many, 2)));
  EXPECT_EQ(refused.m_refs.load(), 1u);
  EXPECT_EQ(refusedToo.m_refs.load(), 1u);

  // A later worker runs only what was accepted.
  noThreads.reset();
  ASSERT_EQ(m_pool->SetStackSize(0), KEL_OK);
  Task accepted(&journal, 3);
  ASSERT_EQ(m_pool->Enqueue(&accepted, 0), KEL_OK);
  ASSERT_TRUE(journal.WaitForCount(1));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(journal.Keys(), (std::vector<int32>{3}));
}

TEST_F(ThreadPoolTest, TheFrameworkShutdownNoticeStopsThePool) {
  ASSERT_EQ(m_pool->Start(), KEL_OK);
  kelcore::InterfacePtr<qvIServiceManager> services;
  ASSERT_EQ(KEL_GetServices(services.Receive()), KEL_OK);
  kelcore::InterfacePtr<qvIObserverService> observers;
  ASSERT_EQ(services->GetServiceByContractID(KEL_OBSERVER_SERVICE_CONTRACTID, qvIObserverService::kIID,
                                             observers.ReceiveVoid()),
            KEL_OK);
  Journal journal;
  Task task(&journal, 1);
  ASSERT_EQ(observers->NotifyObservers(nullptr, "something-else", nullptr), KEL_OK);
  ASSERT_EQ(m_pool->Enqueue(&task, 1), KEL_OK);
  ASSERT_TRUE(journal.WaitForCount(1));
  ASSERT_TRUE(FinishesWithin(kBound, [observers] {
    observers->NotifyObservers(nullptr, "corix-shutdown", nullptr);
  }));
  EXPECT_EQ(m_pool->Enqueue(&task, 1), KEL_E_UNEXPECTED);

  // Any notice that reaches the observer stops a started pool.
  ASSERT_EQ(m_pool->Start(), KEL_OK);
  kelcore::InterfacePtr<qvIObserver> observer;
  ASSERT_EQ(m_pool->QueryInterface(qvIObserver::kIID, observer.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(observer->Observe(nullptr, "anything", nullptr), KEL_OK);
  EXPECT_EQ(m_pool->Enqueue(&task, 1), KEL_E_UNEXPECTED);
}

TEST_F(ThreadPoolTest, AStartWhileShutdownWaitsIsRefusedAndShutdownStillEnds) {
  Journal journal;
  Gate gate;
  Task blocker(&journal, 1000, &gate);
  StartWithBusyWorker(blocker, gate);
  // A queued task that never runs: Shutdown drops it as it begins, so its
  // release says the other thread is inside Shutdown.
  Task marker(nullptr, 7);
  ASSERT_EQ(m_pool->Enqueue(&marker, 7), KEL_OK);
  BoundedRun stopper([pool = m_pool] { pool->Shutdown(); });
  auto begun = Clock::now() + kBound;
  while (marker.m_refs.load() != 1 && Clock::now() < begun) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(marker.m_refs.load(), 1u) << "Shutdown did not begin";
  ASSERT_FALSE(stopper.WaitFor(0ms)) << "Shutdown waits for the busy worker";
  // Another thread starts the pool again and gives it work meanwhile.
  EXPECT_EQ(m_pool->Start(), KEL_E_UNEXPECTED);
  Task late(&journal, 2);
  EXPECT_EQ(m_pool->Enqueue(&late, 2), KEL_E_UNEXPECTED);
  gate.Open();
  ASSERT_TRUE(stopper.WaitFor(kBound)) << "Shutdown waited for a worker it had not stopped";
  EXPECT_EQ(journal.Keys(), (std::vector<int32>{1000}));

  // The count is whole again: a new start gets a worker for its work.
  ASSERT_EQ(m_pool->Start(), KEL_OK);
  ASSERT_EQ(m_pool->Enqueue(&late, 2), KEL_OK);
  EXPECT_TRUE(journal.WaitForCount(2));
}

TEST_F(ThreadPoolTest, AWorkerWhoseLockFailsStillLeavesTheCount) {
#ifndef _WIN64
  GTEST_SKIP() << "an exception thrown by a patched import cannot unwind through kelaux's DWARF frames on i686";
#else
  ImportPatch throwingLock(L"kelaux.dll", "kelcore.dll", "KEL_MutexLock", reinterpret_cast<void*>(&ThrowingMutexLock));
  ASSERT_TRUE(throwingLock.Installed());
  g_realMutexLock = reinterpret_cast<void(__cdecl*)(KEL_Mutex*)>(throwingLock.Original());
  ASSERT_EQ(m_pool->Start(), KEL_OK);
  Journal journal;
  Task task(&journal, 1);
  task.m_action = [] {
    t_failNextLock = true;  // the worker's lock after this task
    return KEL_OK;
  };
  ASSERT_EQ(m_pool->Enqueue(&task, 1), KEL_OK);
  ASSERT_TRUE(journal.WaitForCount(1));
  for (DWORD thread : journal.Threads()) EXPECT_TRUE(ThreadEndsWithin(thread, 5000ms));
  EXPECT_TRUE(FinishesWithin(kBound, [pool = m_pool] { pool->Shutdown(); })) << "the failed worker is still counted";
#endif
}

}  // namespace
