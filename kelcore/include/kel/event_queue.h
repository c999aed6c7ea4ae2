// Events: work items posted to one thread's event queue and handled there in
// order. The record belongs to whoever made it until it has been handled
// (its destructor then runs) or revoked.
//
// An event target is anything events can be posted to; an event queue is the
// target of one thread, which alone handles its events. The queue service
// keeps one chain of queues per thread; the main thread's queue owns a hidden
// window ("CORIX:EventReceiver"), so its events run inside the program's
// ordinary message loop.
#pragma once

#include "kel/base.h"
#include "kel/ibase.h"
#include "kel/runtime.h"
#include "kel/thread.h"

typedef struct qvEvent qvEvent;
typedef void*(__cdecl* qvEventHandler)(qvEvent* event);
typedef void(__cdecl* qvEventDestructor)(qvEvent* event);

struct qvEvent {
  qvEvent* m_next;  // circular list; an unlinked event points at itself
  qvEvent* m_prev;
  qvEventHandler m_handler;
  qvEventDestructor m_destructor;
  void* m_owner;  // events are revoked by owner
  // Non-zero while a poster waits; afterwards the handler's result. Pointer
  // wide, so the result survives on 64-bit targets.
  intptr_t m_syncState;
  KEL_Mutex* m_lock;  // only for a synchronous post
  KEL_CondVar* m_condVar;
  int32 m_done;
};

// The record under a queue object; opaque outside kelcore.
typedef struct qvNativeEventQueue qvNativeEventQueue;

#ifdef __cplusplus
static_assert(sizeof(qvEvent) == KEL_LAYOUT(36, 72), "qvEvent layout");

// Fills a record: unlinked, no wait state.
inline void qvInitEvent(qvEvent* event, void* owner, qvEventHandler handler, qvEventDestructor destructor) {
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

struct qvIEventTarget : qvIBase {
  KEL_INTERFACE_ID(0xEA99AD5B, 0xCC67, 0x4EFB, 0x97, 0xC9, 0x2E, 0xF6, 0x20, 0xA5, 0x9F, 0x2A);
  // The target owns the record from here until it is handled or revoked.
  KEL_METHOD PostEvent(qvEvent* event) = 0;
  KEL_METHOD IsOnCurrentThread(bool* out) = 0;
};

struct qvIEventQueue : qvIEventTarget {
  KEL_INTERFACE_ID(0x176AFB41, 0x00A4, 0x11D3, 0x9F, 0x2A, 0x00, 0x40, 0x05, 0x53, 0xEE, 0xF0);
  KEL_METHOD InitEvent(qvEvent* event, void* owner, qvEventHandler handler, qvEventDestructor destructor) = 0;
  // On the owning thread the handler runs at once; elsewhere the caller waits
  // until the owner has handled the event. `result` may be null.
  KEL_METHOD PostEventAndWait(qvEvent* event, void** result) = 0;
  KEL_METHOD HasPendingEvents(bool* out) = 0;
  // Owning thread only: handles the events queued now; later ones wait.
  KEL_METHOD ProcessPendingEvents() = 0;
  KEL_METHOD RunEventLoop() = 0;
  KEL_METHOD IsEventAvailable(bool* out) = 0;
  KEL_METHOD GetEvent(qvEvent** out) = 0;
  KEL_METHOD HandleEvent(qvEvent* event) = 0;
  KEL_METHOD WaitForEvent(qvEvent** out) = 0;
  KEL_METHOD_(int32) GetSelectDescriptor() = 0;  // always -1
  KEL_METHOD Init(bool native) = 0;
  // thread: null the calling thread, KEL_EVENT_QUEUE_MAIN_THREAD the main one.
  KEL_METHOD InitForThread(KEL_RuntimeThread* thread, bool native) = 0;
  KEL_METHOD InitFromNativeQueue(qvNativeEventQueue* queue) = 0;
  KEL_METHOD EnterMonitor() = 0;
  KEL_METHOD ExitMonitor() = 0;
  KEL_METHOD RevokeEvents(void* owner) = 0;
  KEL_METHOD GetNativeQueue(qvNativeEventQueue** out) = 0;
  KEL_METHOD IsNative(bool* out) = 0;
  // Later posts go to the elder queue; the queue ends once it is drained.
  KEL_METHOD StopAcceptingEvents() = 0;
};

// The links between the queues of one thread: the elder is held, the younger
// is not.
struct qvIEventQueueChain : qvIBase {
  KEL_INTERFACE_ID(0x8F310040, 0x82A7, 0x11D3, 0x95, 0xBC, 0x00, 0x60, 0x08, 0x3A, 0x0B, 0xCF);
  KEL_METHOD AppendQueue(qvIEventQueue* queue) = 0;
  KEL_METHOD Unlink() = 0;
  KEL_METHOD GetYoungest(qvIEventQueue** out) = 0;
  KEL_METHOD GetYoungestAccepting(qvIEventQueue** out) = 0;
  KEL_METHOD SetYounger(qvIEventQueueChain* queue) = 0;
  KEL_METHOD GetYounger(qvIEventQueueChain** out) = 0;
  KEL_METHOD SetElder(qvIEventQueueChain* queue) = 0;
  KEL_METHOD GetElder(qvIEventQueueChain** out) = 0;
  KEL_METHOD RevokeOwnEvents(void* owner) = 0;
};

// Threads are named by their runtime thread, or by the two values below.
struct qvIEventQueueService : qvIBase {
  KEL_INTERFACE_ID(0xA6CF90DC, 0x15B3, 0x11D2, 0x93, 0x2E, 0x00, 0x80, 0x5F, 0x8A, 0xDD, 0x32);
  KEL_METHOD CreateNativeQueue() = 0;     // for the calling thread
  KEL_METHOD CreateMonitoredQueue() = 0;  // for the calling thread
  KEL_METHOD DestroyQueue() = 0;          // the calling thread's
  KEL_METHOD CreateForThreadObject(qvIThread* thread, bool native, qvIEventQueue** out) = 0;
  KEL_METHOD CreateFromNativeQueue(qvNativeEventQueue* queue, qvIEventQueue** out) = 0;
  KEL_METHOD PushQueue(qvIEventQueue** out) = 0;
  KEL_METHOD PopQueue(qvIEventQueue* queue) = 0;
  KEL_METHOD GetQueueForThread(KEL_RuntimeThread* thread, qvIEventQueue** out) = 0;
  // queue: a queue, or KEL_EVENT_QUEUE_CURRENT_THREAD / KEL_EVENT_QUEUE_MAIN_THREAD cast.
  KEL_METHOD ResolveQueue(qvIEventQueue* queue, qvIEventQueue** out) = 0;
  // which: 0 the calling thread's queue, 1 the main thread's.
  KEL_METHOD GetWellKnownQueue(int32 which, qvIEventQueue** out) = 0;
  KEL_METHOD EnsureQueue(KEL_RuntimeThread* thread, bool native) = 0;
  KEL_METHOD MakeQueue(KEL_RuntimeThread* thread, bool native, qvIEventQueue** out) = 0;
};
#else
typedef struct qvIEventTarget qvIEventTarget;
typedef struct qvIEventQueue qvIEventQueue;
typedef struct qvIEventQueueChain qvIEventQueueChain;
typedef struct qvIEventQueueService qvIEventQueueService;
#endif

// Thread values of the queue service.
#define KEL_EVENT_QUEUE_CURRENT_THREAD ((KEL_RuntimeThread*)0)
#define KEL_EVENT_QUEUE_MAIN_THREAD ((KEL_RuntimeThread*)1)

// Told for native queues, with the queue as subject and no data.
#define KEL_EVENT_QUEUE_ACTIVATED_TOPIC "qvIEventQueueActivated"
#define KEL_EVENT_QUEUE_DESTROYED_TOPIC "qvIEventQueueDestroyed"

#define KEL_EVENT_QUEUE_CONTRACTID "@core/event-queue;1"
#define KEL_EVENT_QUEUE_CID \
  { 0x13D86C61, 0x00A9, 0x11D3, { 0x9F, 0x2A, 0x00, 0x40, 0x05, 0x53, 0xEE, 0xF0 } }
#define KEL_EVENT_QUEUE_SERVICE_CONTRACTID "@core/event-queue-service;1"
#define KEL_EVENT_QUEUE_SERVICE_CID \
  { 0xBE761F00, 0xA3B0, 0x11D2, { 0x99, 0x6C, 0x00, 0x80, 0xC7, 0xCB, 0x10, 0x80 } }
