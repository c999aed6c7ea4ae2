// The record under an event queue: a circular list of events guarded by a
// monitor, owned by one thread that handles them. Any thread may post.
//
// Only monitored queues (type 2, waited on with the monitor) are made so far;
// native ones (type 1) also need the hidden window that wakes the owner's
// message loop.
#pragma once

#include "kel/event_queue.h"
#include "kel/results.h"

struct qvNativeEventQueue {
  const char* m_name;
  qvEvent m_head;  // list sentinel
  KEL_Monitor* m_monitor;
  KEL_RuntimeThread* m_thread;  // the owner
  int32 m_type;
  bool m_processing;  // ProcessPendingEvents is running
  bool m_notified;    // a wake-up is outstanding
  bool m_timerSet;
  bool m_mayRemoveMessage;
  void* m_window;
};

namespace kel {

enum { kNativeEventQueue = 1, kMonitoredEventQueue = 2 };

// Fills a record: unlinked, no wait state.
void InitEvent(qvEvent* event, void* owner, qvEventHandler handler, qvEventDestructor destructor);

// Null when the record or its monitor cannot be made, or for a type not made yet.
qvNativeEventQueue* CreateNativeEventQueue(int32 type, KEL_RuntimeThread* owner);
// Destroys every pending event, then the queue.
void DestroyNativeEventQueue(qvNativeEventQueue* queue);

qvresult PostNativeEvent(qvNativeEventQueue* queue, qvEvent* event);
bool HasPendingNativeEvents(qvNativeEventQueue* queue);
// The head event, unlinked, or null.
qvEvent* GetNativeEvent(qvNativeEventQueue* queue);
// Runs the handler, then destroys the event (or hands the result to a waiting poster).
void HandleNativeEvent(qvNativeEventQueue* queue, qvEvent* event);
// Handles the events queued now, in order; those posted meanwhile wait for the
// next call. A nested call from inside a handler does nothing.
void ProcessPendingNativeEvents(qvNativeEventQueue* queue);

}  // namespace kel
