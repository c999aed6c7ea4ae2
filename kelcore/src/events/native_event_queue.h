// The record under an event queue: a circular list of events guarded by a
// monitor, owned by one thread that handles them. Any thread may post.
//
// A native queue (type 1) also owns a hidden window of its thread, so that
// the thread's ordinary message loop wakes up for posted events; a monitored
// queue (type 2) is waited on with the monitor only.
#pragma once

#include "kel/event_queue.h"
#include "kel/results.h"

struct qvNativeEventQueue {
  const char* m_name;
  qvEvent m_head;  // list sentinel
  KEL_Monitor* m_monitor;
  KEL_RuntimeThread* m_thread;  // the owner
  int32 m_type;
  bool m_processing;        // ProcessPendingEvents is running
  bool m_notified;          // a wake-up is outstanding
  bool m_timerSet;          // the zero-delay timer of the window is set
  bool m_mayRemoveMessage;  // false while the window procedure or timer callback runs
  void* m_window;           // HWND of a native queue
  // Destroyed by its queue object: nothing is handled any more, and the
  // record is freed by whoever still uses it last (the running processing
  // round, or the window once it has been closed on its own thread).
  bool m_dead;
  bool m_windowGone;  // the window was destroyed while a round ran
};

namespace kelcore {

enum { kNativeEventQueue = 1, kMonitoredEventQueue = 2 };

inline void InitEvent(qvEvent* event, void* owner, qvEventHandler handler, qvEventDestructor destructor) {
  qvInitEvent(event, owner, handler, destructor);
}

// Null when the record, its monitor or its window cannot be made, and for a
// native queue of another thread than the caller (its window would belong to
// the wrong thread).
qvNativeEventQueue* CreateNativeEventQueue(int32 type, KEL_RuntimeThread* owner);
// Destroys every pending event (a waiting synchronous poster is released with
// a null result), then the window and the record. From another thread than
// the owner the window is closed by a posted message.
void DestroyNativeEventQueue(qvNativeEventQueue* queue);

bool IsOwnerThread(const qvNativeEventQueue* queue);

// Appends the event and wakes the owner. When the wake-up fails the event is
// not queued and stays the caller's.
qvresult PostNativeEvent(qvNativeEventQueue* queue, qvEvent* event);
// On the owner the event is handled at once. Elsewhere the caller leaves the
// queue's monitor, posts and waits until the owner has handled the event (or
// revoked it, or destroyed the queue: the result is then null). 0x8007000E
// when the wait cannot be set up and the wake-up's failure when it fails: the
// event was not posted and stays the caller's.
qvresult PostNativeEventAndWait(qvNativeEventQueue* queue, qvEvent* event, void** result);

bool HasPendingNativeEvents(qvNativeEventQueue* queue);
// The head event, unlinked, or null.
qvEvent* GetNativeEvent(qvNativeEventQueue* queue);
// Null once the wait has been interrupted.
qvEvent* WaitForNativeEvent(qvNativeEventQueue* queue);
// Runs the handler, then destroys the event or hands the result to a waiting
// poster.
void HandleNativeEvent(qvNativeEventQueue* queue, qvEvent* event);
// Handles the events queued now, in order; those posted meanwhile wait for the
// next round. A nested call from inside a handler only acknowledges the
// wake-up. False when the queue was destroyed meanwhile and the record is
// gone.
bool ProcessPendingNativeEvents(qvNativeEventQueue* queue);
// The window's last message: a destroyed queue's record is freed now unless
// a round is still running. On the owner thread.
void EventWindowDestroyed(qvNativeEventQueue* queue);
// Takes out every event of `owner`: waiting posters get a null result, the
// others are destroyed.
void RevokeNativeEvents(qvNativeEventQueue* queue, void* owner);

}  // namespace kelcore
