// Event lists, their processing and synchronous posts.
#include "events/native_event_queue.h"

#include <new>

#include "events/event_window.h"
#include "runtime/monitor_hold.h"
#include "runtime/boundary.h"

namespace {

void Append(qvNativeEventQueue* queue, qvEvent* event) {
  event->m_prev = queue->m_head.m_prev;
  event->m_next = &queue->m_head;
  queue->m_head.m_prev->m_next = event;
  queue->m_head.m_prev = event;
}

void Unlink(qvEvent* event) {
  event->m_prev->m_next = event->m_next;
  event->m_next->m_prev = event->m_prev;
  event->m_next = event;
  event->m_prev = event;
}

bool IsEmpty(const qvNativeEventQueue* queue) { return queue->m_head.m_next == &queue->m_head; }

void DestroyEvent(qvEvent* event) {
  if (event->m_condVar) KEL_CondVarDestroy(event->m_condVar);
  if (event->m_lock) KEL_MutexDestroy(event->m_lock);
  event->m_condVar = nullptr;
  event->m_lock = nullptr;
  if (event->m_destructor) event->m_destructor(event);
}

// Hands `result` to the poster waiting for `event`. The poster owns the
// record again as soon as the lock is given up.
void ReleasePoster(qvEvent* event, KEL_Mutex* lock, KEL_CondVar* condVar, void* result) {
  KEL_MutexLock(lock);
  event->m_syncState = reinterpret_cast<intptr_t>(result);
  event->m_done = 1;
  KEL_CondVarNotify(condVar);
  KEL_MutexUnlock(lock);
}

// Events taken out of a queue, finished once its monitor is given up.
void FinishTakenOut(qvEvent* list) {
  while (list) {
    qvEvent* event = list;
    list = event->m_next == event ? nullptr : event->m_next;
    event->m_next = event;
    event->m_prev = event;
    if (event->m_syncState != 0) {
      ReleasePoster(event, event->m_lock, event->m_condVar, nullptr);
    } else {
      DestroyEvent(event);
    }
  }
}

// Unlinks every event `take` selects into a singly linked list (through
// m_next; the last points at itself).
template <class Take>
qvEvent* TakeOut(qvNativeEventQueue* queue, Take take) {
  qvEvent* first = nullptr;
  qvEvent* last = nullptr;
  for (qvEvent* e = queue->m_head.m_next; e != &queue->m_head;) {
    qvEvent* next = e->m_next;
    if (take(e)) {
      Unlink(e);
      if (last) last->m_next = e;
      if (!first) first = e;
      last = e;
    }
    e = next;
  }
  return first;
}

void FreeRecord(qvNativeEventQueue* queue) {
  KEL_MonitorDestroy(queue->m_monitor);
  delete queue;
}

void* RunHandler(qvEvent* event) {
  if (!event->m_handler) return nullptr;
  try {
    return event->m_handler(event);
  } catch (...) {
    // A handler must not throw; the queue goes on with the next event.
    kelcore::ReportExceptionOnce("an event's handler");
    return nullptr;
  }
}

}  // namespace

namespace kelcore {

bool IsOwnerThread(const qvNativeEventQueue* queue) { return queue->m_thread == KEL_GetCurrentThread(); }

qvNativeEventQueue* CreateNativeEventQueue(int32 type, KEL_RuntimeThread* owner) {
  if (type != kNativeEventQueue && type != kMonitoredEventQueue) return nullptr;
  if (type == kNativeEventQueue && owner != KEL_GetCurrentThread()) return nullptr;
  auto* queue = new (std::nothrow) qvNativeEventQueue();
  if (!queue) return nullptr;
  queue->m_monitor = KEL_MonitorCreate();
  if (!queue->m_monitor) {
    delete queue;
    return nullptr;
  }
  queue->m_name = "Thread event queue...";
  queue->m_head.m_next = &queue->m_head;
  queue->m_head.m_prev = &queue->m_head;
  queue->m_thread = owner;
  queue->m_type = type;
  queue->m_mayRemoveMessage = true;
  if (type == kNativeEventQueue && !CreateEventWindow(queue)) {
    FreeRecord(queue);
    return nullptr;
  }
  return queue;
}

void DestroyNativeEventQueue(qvNativeEventQueue* queue) {
  if (!queue) return;
  MonitorHold hold(queue->m_monitor);
  queue->m_dead = true;
  qvEvent* pending = TakeOut(queue, [](qvEvent*) { return true; });
  const bool processing = queue->m_processing;
  const bool owner = IsOwnerThread(queue);
  void* window = queue->m_window;
  hold.Leave();
  FinishTakenOut(pending);

  if (!window) {
    // No window, or it went with its thread: only a running round can still
    // reach the record, and it frees it.
    if (!processing) FreeRecord(queue);
    return;
  }
  if (owner) {
    if (processing) return;  // the running round frees it
    DestroyEventWindowOnOwner(queue);
    FreeRecord(queue);
    return;
  }
  // The record is not touched again here: the window closes on its own
  // thread and frees it then (or a round running there does).
  CloseEventWindow(window);
}

void EventWindowDestroyed(qvNativeEventQueue* queue) {
  MonitorHold hold(queue->m_monitor);
  queue->m_window = nullptr;
  queue->m_timerSet = false;
  if (!queue->m_dead) return;
  if (queue->m_processing) {
    queue->m_windowGone = true;
    return;
  }
  hold.Leave();
  FreeRecord(queue);
}

qvresult PostNativeEvent(qvNativeEventQueue* queue, qvEvent* event) {
  MonitorHold hold(queue->m_monitor);
  if (queue->m_dead) return KEL_E_FAIL;
  Append(queue, event);
  if (queue->m_type == kNativeEventQueue && !queue->m_notified) {
    qvresult rv = WakeEventQueueOwner(queue);
    if (KEL_FAILED(rv)) {
      Unlink(event);
      return rv;
    }
    queue->m_notified = true;
  }
  KEL_MonitorNotify(queue->m_monitor);
  return KEL_OK;
}

qvresult PostNativeEventAndWait(qvNativeEventQueue* queue, qvEvent* event, void** result) {
  if (result) *result = nullptr;
  if (IsOwnerThread(queue)) {
    void* handled = RunHandler(event);
    DestroyEvent(event);
    if (result) *result = handled;
    return KEL_OK;
  }
  KEL_Mutex* lock = KEL_MutexCreate();
  KEL_CondVar* condVar = lock ? KEL_CondVarCreate(lock) : nullptr;
  if (!condVar) {
    if (lock) KEL_MutexDestroy(lock);
    return KEL_E_OUTOFMEMORY;
  }
  event->m_lock = lock;
  event->m_condVar = condVar;
  event->m_done = 0;
  event->m_syncState = 1;

  KEL_MutexLock(lock);
  qvresult rv = PostNativeEvent(queue, event);
  // The owner may need the monitor to handle the event: every entry of this
  // thread is given up for the wait.
  uint32 entries = 0;
  while (KEL_MonitorExit(queue->m_monitor) == 0) ++entries;
  if (KEL_SUCCEEDED(rv)) {
    while (!event->m_done) KEL_CondVarWait(condVar, KEL_INTERVAL_NO_TIMEOUT);
  }
  void* handled = KEL_SUCCEEDED(rv) ? reinterpret_cast<void*>(event->m_syncState) : nullptr;
  KEL_MutexUnlock(lock);
  for (uint32 i = 0; i < entries; ++i) KEL_MonitorEnter(queue->m_monitor);

  if (KEL_FAILED(rv)) {
    // Not posted: the record is the caller's as it was.
    KEL_CondVarDestroy(condVar);
    KEL_MutexDestroy(lock);
    event->m_lock = nullptr;
    event->m_condVar = nullptr;
    event->m_syncState = 0;
    return rv;
  }
  DestroyEvent(event);
  if (result) *result = handled;
  return KEL_OK;
}

bool HasPendingNativeEvents(qvNativeEventQueue* queue) {
  MonitorHold hold(queue->m_monitor);
  return !IsEmpty(queue);
}

qvEvent* GetNativeEvent(qvNativeEventQueue* queue) {
  MonitorHold hold(queue->m_monitor);
  if (IsEmpty(queue)) return nullptr;
  qvEvent* event = queue->m_head.m_next;
  Unlink(event);
  return event;
}

qvEvent* WaitForNativeEvent(qvNativeEventQueue* queue) {
  MonitorHold hold(queue->m_monitor);
  while (IsEmpty(queue)) {
    if (queue->m_dead || KEL_MonitorWait(queue->m_monitor, KEL_INTERVAL_NO_TIMEOUT) != 0) return nullptr;
  }
  qvEvent* event = queue->m_head.m_next;
  Unlink(event);
  return event;
}

void HandleNativeEvent(qvNativeEventQueue*, qvEvent* event) {
  // Read before the handler runs: a handler may let its record be posted again.
  const bool posterWaits = event->m_syncState != 0;
  KEL_Mutex* lock = event->m_lock;
  KEL_CondVar* condVar = event->m_condVar;
  void* result = RunHandler(event);
  if (posterWaits) {
    ReleasePoster(event, lock, condVar, result);
  } else {
    DestroyEvent(event);
  }
}

bool ProcessPendingNativeEvents(qvNativeEventQueue* queue) {
  uint32 count = 0;
  {
    MonitorHold hold(queue->m_monitor);
    if (queue->m_processing) {
      if (queue->m_type == kNativeEventQueue) AcknowledgeWakeUp(queue);
      queue->m_notified = false;
      return true;
    }
    queue->m_processing = true;
    for (qvEvent* e = queue->m_head.m_next; e != &queue->m_head; e = e->m_next) ++count;
  }
  for (uint32 i = 0; i < count; ++i) {
    qvEvent* event = GetNativeEvent(queue);
    if (!event) break;
    HandleNativeEvent(queue, event);
  }
  MonitorHold hold(queue->m_monitor);
  queue->m_processing = false;
  if (queue->m_dead) {
    // Destroyed by a handler, or by another thread while the round ran.
    const bool windowGone = queue->m_windowGone || !queue->m_window;
    hold.Leave();
    if (!windowGone) DestroyEventWindowOnOwner(queue);
    FreeRecord(queue);
    return false;
  }
  if (queue->m_type == kNativeEventQueue) {
    if (!IsEmpty(queue)) {
      queue->m_notified = KEL_SUCCEEDED(WakeEventQueueOwner(queue));
    } else {
      AcknowledgeWakeUp(queue);
      queue->m_notified = false;
    }
  } else {
    queue->m_notified = false;
  }
  return true;
}

void RevokeNativeEvents(qvNativeEventQueue* queue, void* owner) {
  MonitorHold hold(queue->m_monitor);
  qvEvent* revoked = TakeOut(queue, [owner](qvEvent* e) { return e->m_owner == owner; });
  hold.Leave();
  FinishTakenOut(revoked);
}

}  // namespace kelcore
