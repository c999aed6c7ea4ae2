// ThreadPool: runnables queued by key in a max-heap, run by unjoinable
// worker threads that the pool starts on demand. One mutex guards the
// settings, counters, flags and the queue; idle workers wait on `work`,
// Shutdown waits on `threadExit` for every worker to leave. Tasks run without
// the mutex, so a task may use its own pool. Runnables taken out of the queue
// are released after the mutex is given up, so their destructors may too.
#include <algorithm>
#include <deque>
#include <vector>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/thread_pool.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/component_table.h"
#include "kelhelpers/guards.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/ref_count.h"
#include "kelhelpers/threads.h"
#include "kelhelpers/components.h"
#include "thread_pool.h"

namespace kelaux {

namespace {

constexpr char kShutdownTopic[] = "corix-shutdown";
constexpr uint32 kManyTasks = 16;  // more than this: append all, then rebuild the heap once

struct ThreadPoolTask {
  int32 m_key;
  qvIRunnable* m_runnable;  // one reference while queued
};

bool LowerKey(const ThreadPoolTask& a, const ThreadPoolTask& b) { return a.m_key < b.m_key; }

struct ThreadPoolSettings {
  int32 m_stackSize = 0;  // the core library's default
  int32 m_priority = KEL_PRIORITY_NORMAL;
  int32 m_scope = KEL_GLOBAL_THREAD;
  int32 m_maxThreads = 0;   // no limit
  int32 m_idleTimeout = 0;  // milliseconds; 0 = wait for ever
};

void ReleaseAll(std::vector<qvIRunnable*>& runnables) {
  for (qvIRunnable* runnable : runnables) runnable->Release();
  runnables.clear();
}

void ReleaseAll(std::deque<ThreadPoolTask>& tasks) {
  for (ThreadPoolTask& task : tasks) task.m_runnable->Release();
  tasks.clear();
}

class ThreadPool;

// The pool whose worker body runs on this thread, if any.
thread_local ThreadPool* t_workerOf = nullptr;

class ThreadPool final : public IThreadPool, public qvIRunnable, public qvIObserver {
  KEL_COMPONENT_REFCOUNT(ThreadPool)

 public:
  ThreadPool() {
    m_lock = KEL_MutexCreate();
    if (m_lock) m_work = KEL_CondVarCreate(m_lock);
    if (m_work) m_threadExit = KEL_CondVarCreate(m_lock);
    if (!m_threadExit) {
      KEL::DestroyKelCondVar(m_work);
      KEL::DestroyKelMutex(m_lock);
      KEL::ThrowComError(KEL_E_FAIL);
    }
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out,
                                 {KEL::Iface<IThreadPool>(this), KEL::Iface<qvIRunnable>(this),
                                  KEL::Iface<qvIObserver>(this)});
  }

  KEL_METHOD GetStackSize(int32* out) override { return Get(out, &ThreadPoolSettings::m_stackSize); }
  KEL_METHOD SetStackSize(int32 value) override { return Set(value, &ThreadPoolSettings::m_stackSize); }
  KEL_METHOD GetPriority(int32* out) override { return Get(out, &ThreadPoolSettings::m_priority); }
  KEL_METHOD SetPriority(int32 value) override { return Set(value, &ThreadPoolSettings::m_priority); }
  KEL_METHOD GetScope(int32* out) override { return Get(out, &ThreadPoolSettings::m_scope); }
  KEL_METHOD SetScope(int32 value) override { return Set(value, &ThreadPoolSettings::m_scope); }
  KEL_METHOD GetMaxThreads(int32* out) override { return Get(out, &ThreadPoolSettings::m_maxThreads); }
  KEL_METHOD SetMaxThreads(int32 value) override { return Set(value, &ThreadPoolSettings::m_maxThreads); }
  KEL_METHOD GetIdleTimeout(int32* out) override { return Get(out, &ThreadPoolSettings::m_idleTimeout); }
  KEL_METHOD SetIdleTimeout(int32 value) override { return Set(value, &ThreadPoolSettings::m_idleTimeout); }

  KEL_METHOD Start() override;
  KEL_METHOD Shutdown() override;
  KEL_METHOD Enqueue(qvIRunnable* runnable, int32 key) override;
  KEL_METHOD EnqueueMany(uint32 count, qvIRunnable** runnables, int32 key) override;
  KEL_METHOD CancelQueued(int32 key) override {
    return Cancel([key](int32 k) { return k == key; });
  }
  KEL_METHOD CancelQueuedRange(int32 low, int32 high) override {
    return Cancel([low, high](int32 k) { return low <= k && k <= high; });
  }
  KEL_METHOD CancelAllQueued() override {
    return Cancel([](int32) { return true; });
  }

  // qvIRunnable: the worker body.
  KEL_METHOD Run() override;

  // qvIObserver: whatever the topic, the pool stops.
  KEL_METHOD Observe(qvIBase*, const char*, const char16*) override { return Shutdown(); }

 private:
  ~ThreadPool() {
    ReleaseAll(m_queue);
    KEL::DestroyKelCondVar(m_threadExit);
    KEL::DestroyKelCondVar(m_work);
    KEL::DestroyKelMutex(m_lock);
  }

  qvresult Get(int32* out, int32 ThreadPoolSettings::*field) {
    if (!out) return KEL_E_POINTER;
    try {
      KEL::MutexGuard guard(m_lock);
      guard.Lock();
      *out = m_settings.*field;
      return KEL_OK;
    } catch (...) {
      return KEL::ResultFromException();
    }
  }

  qvresult Set(int32 value, int32 ThreadPoolSettings::*field) {
    try {
      KEL::MutexGuard guard(m_lock);
      guard.Lock();
      m_settings.*field = value;
      return KEL_OK;
    } catch (...) {
      return KEL::ResultFromException();
    }
  }

  template <class Match>
  qvresult Cancel(Match match);

  void Insert(qvIRunnable* runnable, int32 key, bool keepHeap);
  // Takes out one queued task {key, runnable} (the mutex is held, so none
  // that this caller queued has been taken) and hands its reference over.
  void TakeOut(int32 key, qvIRunnable* runnable, std::vector<qvIRunnable*>& removed);
  void StartWorker();
  // Waits for work; false when the worker should leave.
  bool WaitForWork();

  KEL_Mutex* m_lock = nullptr;
  KEL_CondVar* m_work = nullptr;        // queued work or shutdown
  KEL_CondVar* m_threadExit = nullptr;  // a worker left
  ThreadPoolSettings m_settings;
  int32 m_threadCount = 0;  // workers started and not yet ended
  int32 m_idleCount = 0;    // workers waiting for work
  bool m_stopped = true;
  bool m_shuttingDown = false;  // a Shutdown waits for the workers to leave
  std::deque<ThreadPoolTask> m_queue;  // max-heap on the key
};

qvresult ThreadPool::Start() {
  try {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    if (m_shuttingDown) return KEL_E_UNEXPECTED;  // a Shutdown waits for its workers
    if (!m_stopped) return KEL_OK;
    kelcore::InterfacePtr<qvIObserverService> observers;
    KEL::ServiceByContract(KEL_OBSERVER_SERVICE_CONTRACTID, nullptr, qvIObserverService::kIID,
                           observers.ReceiveVoid());
    KEL::CheckResult(observers->AddObserver(static_cast<qvIObserver*>(this), kShutdownTopic, false));
    m_stopped = false;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ThreadPool::Shutdown() {
  std::deque<ThreadPoolTask> dropped;
  qvresult rv = KEL_OK;
  try {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    if (m_stopped) return KEL_OK;
    // Until this Shutdown is over no Start takes effect, so no worker can
    // join while it waits for the others (Enqueue is refused while stopped).
    m_stopped = true;
    m_shuttingDown = true;
    dropped.swap(m_queue);
    KEL_CondVarNotifyAll(m_work);
    // The dropped runnables go at once, without the mutex: their
    // destructors may use the pool.
    guard.Unlock();
    ReleaseAll(dropped);
    guard.Lock();
    // From one of this pool's tasks, the calling worker is still counted
    // and leaves only after its task returns: wait for the others.
    const int32 own = t_workerOf == this ? 1 : 0;
    while (m_threadCount > own) {
      try {
        KEL_CondVarWait(m_threadExit, KEL_SecondsToInterval(2));
      } catch (...) {
        KEL::ReportExceptionOnce("kelaux", "waiting for a pool's workers to leave");
      }
    }
    m_threadCount = own;
    m_idleCount = 0;
    m_shuttingDown = false;
  } catch (...) {
    rv = KEL::ResultFromException();
  }
  ReleaseAll(dropped);
  return rv;
}

void ThreadPool::Insert(qvIRunnable* runnable, int32 key, bool keepHeap) {
  m_queue.push_back(ThreadPoolTask{key, runnable});
  runnable->AddRef();
  if (keepHeap) std::push_heap(m_queue.begin(), m_queue.end(), LowerKey);
}

void ThreadPool::TakeOut(int32 key, qvIRunnable* runnable, std::vector<qvIRunnable*>& removed) {
  auto found = std::find_if(m_queue.begin(), m_queue.end(), [&](const ThreadPoolTask& task) {
    return task.m_key == key && task.m_runnable == runnable;
  });
  if (found == m_queue.end()) return;
  removed.push_back(found->m_runnable);
  *found = m_queue.back();
  m_queue.pop_back();
  std::make_heap(m_queue.begin(), m_queue.end(), LowerKey);
}

void ThreadPool::StartWorker() {
  ++m_threadCount;
  qvIThread* thread = nullptr;
  try {
    thread = KEL::StartPoolThread(static_cast<qvIRunnable*>(this), static_cast<uint32>(m_settings.m_stackSize),
                                  static_cast<uint32>(m_settings.m_priority),
                                  static_cast<uint32>(m_settings.m_scope));
  } catch (...) {
    --m_threadCount;
    throw;
  }
  thread->Release();  // the worker keeps the pool; the pool keeps no thread
}

qvresult ThreadPool::Enqueue(qvIRunnable* runnable, int32 key) {
  if (!runnable) return KEL_E_POINTER;
  std::vector<qvIRunnable*> removed;
  qvresult rv = KEL_OK;
  try {
    removed.reserve(1);
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    if (m_stopped) return KEL_E_UNEXPECTED;
    Insert(runnable, key, true);
    if (m_idleCount > 0) {
      KEL_CondVarNotify(m_work);
    } else if (m_settings.m_maxThreads == 0 || m_threadCount < m_settings.m_maxThreads) {
      try {
        StartWorker();
      } catch (...) {
        // No worker for it now: the caller learns that the task is not kept,
        // rather than seeing it run later through another worker.
        TakeOut(key, runnable, removed);
        throw;
      }
    }
  } catch (...) {
    rv = KEL::ResultFromException();
  }
  ReleaseAll(removed);
  return rv;
}

qvresult ThreadPool::EnqueueMany(uint32 count, qvIRunnable** runnables, int32 key) {
  if (count > 0 && !runnables) return KEL_E_POINTER;
  for (uint32 i = 0; i < count; ++i) {
    if (!runnables[i]) return KEL_E_POINTER;
  }
  std::vector<qvIRunnable*> removed;
  qvresult rv = KEL_OK;
  try {
    removed.reserve(count);
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    if (m_stopped) return KEL_E_UNEXPECTED;
    const bool many = count > kManyTasks;
    uint32 inserted = 0;
    try {
      for (; inserted < count; ++inserted) Insert(runnables[inserted], key, !many);
      if (many) std::make_heap(m_queue.begin(), m_queue.end(), LowerKey);
      const uint32 idle = static_cast<uint32>(m_idleCount);
      if (idle < count) {
        uint32 needed = count - idle;
        if (m_settings.m_maxThreads > 0) {
          uint32 room = m_threadCount < m_settings.m_maxThreads
                            ? static_cast<uint32>(m_settings.m_maxThreads - m_threadCount)
                            : 0;
          needed = std::min(needed, room);
        }
        for (uint32 i = 0; i < needed; ++i) StartWorker();
        if (idle > 0) KEL_CondVarNotifyAll(m_work);
      } else {
        KEL_CondVarNotifyAll(m_work);
      }
    } catch (...) {
      // Not one task of this call is kept when it fails.
      for (uint32 i = 0; i < inserted; ++i) TakeOut(key, runnables[i], removed);
      throw;
    }
  } catch (...) {
    rv = KEL::ResultFromException();
  }
  ReleaseAll(removed);
  return rv;
}

template <class Match>
qvresult ThreadPool::Cancel(Match match) {
  std::vector<qvIRunnable*> removed;
  try {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    removed.reserve(std::count_if(m_queue.begin(), m_queue.end(),
                                  [&](const ThreadPoolTask& task) { return match(task.m_key); }));
    auto kept = std::partition(m_queue.begin(), m_queue.end(),
                               [&](const ThreadPoolTask& task) { return !match(task.m_key); });
    for (auto it = kept; it != m_queue.end(); ++it) removed.push_back(it->m_runnable);
    m_queue.erase(kept, m_queue.end());
    if (!removed.empty() && m_queue.size() > 1) {
      std::make_heap(m_queue.begin(), m_queue.end(), LowerKey);
    }
  } catch (...) {
    qvresult rv = KEL::ResultFromException();
    ReleaseAll(removed);
    return rv;
  }
  ReleaseAll(removed);
  return KEL_OK;
}

bool ThreadPool::WaitForWork() {
  const int32 timeout = m_settings.m_idleTimeout;
  const KEL_Interval limit = timeout > 0 ? KEL_MillisecondsToInterval(static_cast<uint32>(timeout))
                                         : KEL_INTERVAL_NO_TIMEOUT;
  const KEL_Interval began = KEL_IntervalNow();
  ++m_idleCount;
  for (;;) {
    KEL_Interval wait = KEL_INTERVAL_NO_TIMEOUT;
    if (limit != KEL_INTERVAL_NO_TIMEOUT) {
      KEL_Interval waited = KEL_IntervalNow() - began;
      if (waited >= limit) break;
      wait = limit - waited;
    }
    KEL_CondVarWait(m_work, wait);
    if (m_stopped || !m_queue.empty()) break;
  }
  --m_idleCount;
  return !m_stopped && !m_queue.empty();
}

qvresult ThreadPool::Run() {
  ThreadPool* outer = t_workerOf;
  t_workerOf = this;
  KEL::MutexGuard guard(m_lock);
  // The thread's result is not read: a failure is logged.
  const qvresult rv = KEL::GuardedThreadMain("kelaux", "a pool's worker", [&] {
    guard.Lock();
    for (;;) {
      // A worker back from a task that stopped the pool leaves at once.
      if (m_stopped) break;
      if (m_queue.empty() && !WaitForWork()) break;
      while (!m_queue.empty()) {
        std::pop_heap(m_queue.begin(), m_queue.end(), LowerKey);
        qvIRunnable* runnable = m_queue.back().m_runnable;
        m_queue.pop_back();
        guard.Unlock();
        try {
          runnable->Run();
        } catch (...) {
          // A task's failure never reaches the pool.
          KEL::ReportExceptionOnce("kelaux", "a pool's task");
        }
        runnable->Release();
        guard.Lock();
      }
    }
  });
  // Leaving, whatever happened above: the count goes down under the mutex,
  // or a Shutdown would wait for this worker for ever.
  if (!guard.Held()) KEL_MutexLock(m_lock);
  --m_threadCount;
  KEL_CondVarNotify(m_threadExit);
  if (guard.Held()) {
    guard.UnlockIfHeld();
  } else {
    KEL_MutexUnlock(m_lock);
  }
  t_workerOf = outer;
  return rv;
}

}  // namespace

}  // namespace kelaux

qvresult __cdecl ThreadPoolConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<kelaux::ThreadPool>(outer, iid, out);
}
