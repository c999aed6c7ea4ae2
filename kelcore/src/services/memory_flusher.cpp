// The memory flusher: a joinable framework thread that checks the page file
// at a fixed interval and asks for a "low-memory" flush when it runs low.
#include <mutex>

#include "kel/results.h"
#include "kel/thread.h"
#include "services/memory_service.h"
#include "runtime/object_support.h"

namespace {

bool PageFileProbe() {
  bool low = false;
  kelcore::MemoryService()->IsLowMemory(&low);
  return low;
}

struct Flusher {
  KEL_Mutex* m_lock = nullptr;
  KEL_CondVar* m_condVar = nullptr;
  bool m_running = false;  // guarded by m_lock
  KEL_Interval m_interval = 0;
  kelcore::LowMemoryProbe m_probe = nullptr;
  qvIThread* m_thread = nullptr;
};
Flusher g_flusher;

std::mutex& StartStopLock() {
  static std::mutex* lock = new std::mutex;  // lives as long as the process
  return *lock;
}

// A static runnable: references are not counted.
class FlusherRunnable final : public qvIRunnable {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIRunnable>(this));
  }
  KEL_METHOD_(uint32) AddRef() override { return 1; }
  KEL_METHOD_(uint32) Release() override { return 1; }

  KEL_METHOD Run() override {
    for (;;) {
      KEL_MutexLock(g_flusher.m_lock);
      if (!g_flusher.m_running) {
        KEL_MutexUnlock(g_flusher.m_lock);
        break;
      }
      bool waited = KEL_CondVarWait(g_flusher.m_condVar, g_flusher.m_interval) == 0;
      if (!waited) g_flusher.m_running = false;
      bool running = g_flusher.m_running;
      KEL_MutexUnlock(g_flusher.m_lock);
      if (!running) break;
      if (g_flusher.m_probe()) kelcore::RequestMemoryFlush(L"low-memory", false);
    }
    return KEL_OK;
  }
};
FlusherRunnable g_runnable;

void FreeFlusher() {
  if (g_flusher.m_condVar) KEL_CondVarDestroy(g_flusher.m_condVar);
  if (g_flusher.m_lock) KEL_MutexDestroy(g_flusher.m_lock);
  g_flusher = Flusher();
}

}  // namespace

namespace kelcore {

qvresult StartMemoryFlusher(KEL_Interval interval, LowMemoryProbe probe) {
  std::lock_guard<std::mutex> hold(StartStopLock());
  if (g_flusher.m_thread) return KEL_E_FAIL;
  g_flusher.m_lock = KEL_MutexCreate();
  if (g_flusher.m_lock) g_flusher.m_condVar = KEL_CondVarCreate(g_flusher.m_lock);
  if (!g_flusher.m_condVar) {
    FreeFlusher();
    return KEL_E_FAIL;
  }
  g_flusher.m_interval = interval ? interval : KEL_SecondsToInterval(60);
  g_flusher.m_probe = probe ? probe : PageFileProbe;
  // Set before the thread starts, so a stop that comes first still ends it.
  g_flusher.m_running = true;
  if (KEL_FAILED(KEL_StartThread(&g_flusher.m_thread, &g_runnable, 0, KEL_JOINABLE_THREAD,
                                 KEL_PRIORITY_NORMAL, KEL_GLOBAL_THREAD))) {
    g_flusher.m_thread = nullptr;
    FreeFlusher();
    return KEL_E_FAIL;
  }
  return KEL_OK;
}

void StopMemoryFlusher() {
  std::lock_guard<std::mutex> hold(StartStopLock());
  if (!g_flusher.m_thread) return;
  KEL_MutexLock(g_flusher.m_lock);
  g_flusher.m_running = false;
  KEL_CondVarNotify(g_flusher.m_condVar);
  KEL_MutexUnlock(g_flusher.m_lock);
  g_flusher.m_thread->Join();
  g_flusher.m_thread->Release();
  FreeFlusher();
}

}  // namespace kelcore
