// Event lists and their processing.
#include "events/native_event_queue.h"

#include <new>

namespace {

void Unlink(qvEvent* event) {
  event->m_prev->m_next = event->m_next;
  event->m_next->m_prev = event->m_prev;
  event->m_next = event;
  event->m_prev = event;
}

bool IsEmpty(qvNativeEventQueue* queue) { return queue->m_head.m_next == &queue->m_head; }

void DestroyEvent(qvEvent* event) {
  if (event->m_condVar) KEL_CondVarDestroy(event->m_condVar);
  if (event->m_lock) KEL_MutexDestroy(event->m_lock);
  if (event->m_destructor) event->m_destructor(event);
}

class Enter {
 public:
  explicit Enter(qvNativeEventQueue* queue) : m_monitor(queue->m_monitor) {
    KEL_MonitorEnter(m_monitor);
  }
  ~Enter() { KEL_MonitorExit(m_monitor); }

 private:
  KEL_Monitor* m_monitor;
};

}  // namespace

namespace kel {

void InitEvent(qvEvent* event, void* owner, qvEventHandler handler, qvEventDestructor destructor) {
  event->m_next = event;
  event->m_prev = event;
  event->m_handler = handler;
  event->m_destructor = destructor;
  event->m_owner = owner;
  event->m_syncState = 0;
  event->m_lock = nullptr;
  event->m_condVar = nullptr;
  event->m_done = 0;
}

qvNativeEventQueue* CreateNativeEventQueue(int32 type, KEL_RuntimeThread* owner) {
  if (type != kMonitoredEventQueue) return nullptr;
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
  return queue;
}

void DestroyNativeEventQueue(qvNativeEventQueue* queue) {
  if (!queue) return;
  while (qvEvent* event = GetNativeEvent(queue)) DestroyEvent(event);
  KEL_MonitorDestroy(queue->m_monitor);
  delete queue;
}

qvresult PostNativeEvent(qvNativeEventQueue* queue, qvEvent* event) {
  Enter enter(queue);
  event->m_prev = queue->m_head.m_prev;
  event->m_next = &queue->m_head;
  queue->m_head.m_prev->m_next = event;
  queue->m_head.m_prev = event;
  KEL_MonitorNotify(queue->m_monitor);
  return KEL_OK;
}

bool HasPendingNativeEvents(qvNativeEventQueue* queue) {
  Enter enter(queue);
  return !IsEmpty(queue);
}

qvEvent* GetNativeEvent(qvNativeEventQueue* queue) {
  Enter enter(queue);
  if (IsEmpty(queue)) return nullptr;
  qvEvent* event = queue->m_head.m_next;
  Unlink(event);
  return event;
}

void HandleNativeEvent(qvNativeEventQueue*, qvEvent* event) {
  // Read before the handler runs: a handler may let its record be posted again.
  bool posterWaits = event->m_syncState != 0;
  KEL_Mutex* lock = event->m_lock;
  KEL_CondVar* condVar = event->m_condVar;
  qvEventDestructor destructor = event->m_destructor;
  void* result = event->m_handler ? event->m_handler(event) : nullptr;
  if (posterWaits) {
    KEL_MutexLock(lock);
    event->m_syncState = reinterpret_cast<intptr_t>(result);
    event->m_done = 1;
    KEL_CondVarNotify(condVar);
    KEL_MutexUnlock(lock);
    return;
  }
  if (condVar) KEL_CondVarDestroy(condVar);
  if (lock) KEL_MutexDestroy(lock);
  if (destructor) destructor(event);
}

void ProcessPendingNativeEvents(qvNativeEventQueue* queue) {
  uint32 count = 0;
  {
    Enter enter(queue);
    if (queue->m_processing) {
      queue->m_notified = false;
      return;
    }
    queue->m_processing = true;
    for (qvEvent* e = queue->m_head.m_next; e != &queue->m_head; e = e->m_next) ++count;
  }
  for (uint32 i = 0; i < count; ++i) {
    qvEvent* event = GetNativeEvent(queue);
    if (!event) break;
    HandleNativeEvent(queue, event);
  }
  Enter enter(queue);
  queue->m_notified = false;
  queue->m_processing = false;
}

}  // namespace kel
