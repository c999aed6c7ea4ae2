// The main thread's event queue.
#include "events/main_event_queue.h"

#include <mutex>

#include "events/native_event_queue.h"
#include "threads/thread_object.h"

namespace {
std::mutex& QueueLock() {
  static std::mutex* lock = new std::mutex;  // lives as long as the process
  return *lock;
}
qvNativeEventQueue* g_queue = nullptr;  // guarded by QueueLock

bool OnMainThread() {
  KEL_RuntimeThread* mainThread = kel::MainRuntimeThread();
  return mainThread && mainThread == KEL_GetCurrentThread();
}
}  // namespace

namespace kel {

qvresult CreateMainThreadEventQueue() {
  if (!OnMainThread()) return KEL_E_FAIL;
  std::lock_guard<std::mutex> hold(QueueLock());
  // A second call keeps the existing queue and still returns KEL_OK. The monitored type gets no
  // window, so posted events wait for ProcessMainThreadEvents.
  if (!g_queue) g_queue = CreateNativeEventQueue(kMonitoredEventQueue, KEL_GetCurrentThread());
  return g_queue ? KEL_OK : KEL_E_FAIL;
}

qvresult PostMainThreadEvent(qvEvent* event) {
  std::lock_guard<std::mutex> hold(QueueLock());
  if (!g_queue) return KEL_E_NOT_AVAILABLE;
  // Posting while QueueLock is held keeps DestroyMainThreadEventQueue from taking and freeing the
  // queue between the check and the append.
  return PostNativeEvent(g_queue, event);
}

qvresult ProcessMainThreadEvents() {
  if (!OnMainThread()) return KEL_E_FAIL;
  qvNativeEventQueue* queue;
  {
    // The lock covers only the pointer read: a handler may call PostMainThreadEvent, which would
    // deadlock on this non-recursive mutex if it were still held.
    std::lock_guard<std::mutex> hold(QueueLock());
    queue = g_queue;
  }
  if (!queue) return KEL_E_NOT_AVAILABLE;
  // Only the main thread destroys the queue, so it stays while this runs.
  ProcessPendingNativeEvents(queue);
  return KEL_OK;
}

bool MainThreadHasPendingEvents() {
  std::lock_guard<std::mutex> hold(QueueLock());
  return g_queue && HasPendingNativeEvents(g_queue);
}

void DestroyMainThreadEventQueue() {
  qvNativeEventQueue* queue;
  {
    std::lock_guard<std::mutex> hold(QueueLock());
    queue = g_queue;
    // Cleared before the queue is destroyed, so later posts get KEL_E_NOT_AVAILABLE and event
    // destructors run without the lock.
    g_queue = nullptr;
  }
  DestroyNativeEventQueue(queue);
}

}  // namespace kel
