// The hidden window of a native event queue: window class
// "CORIX:EventWindow", one window "CORIX:EventReceiver" per queue, created on
// the queue's own thread and tied to its queue by the window property
// "CORIX_EventQueue". The window procedure finds the queue through that
// property, so a message that arrives after the queue is gone (or one posted
// from another process) is ignored.
#pragma once

#include "events/native_event_queue.h"

namespace kelcore {

// On the calling thread, which must own the queue. False when the window
// cannot be made.
bool CreateEventWindow(qvNativeEventQueue* queue);
// On the owner: kills the window's timer, unties it from the queue and closes
// it.
void DestroyEventWindowOnOwner(qvNativeEventQueue* queue);
// From another thread: a window belongs to its thread, so it is asked to
// close by a posted WM_CLOSE; its last message frees a destroyed queue's
// record (EventWindowDestroyed).
void CloseEventWindow(void* window);

// Under the queue's monitor. Another thread only posts "CORIX_PostEvent"; the
// owner sets the zero-delay timer or posts, as the wake-up policy chooses.
qvresult WakeEventQueueOwner(qvNativeEventQueue* queue);
// Under the queue's monitor, on the owner: unless the window procedure or
// the timer callback is running, takes out one pending "CORIX_PostEvent" and
// kills a set timer.
void AcknowledgeWakeUp(qvNativeEventQueue* queue);

// The registered message "CORIX_PostEvent" (0 before the first native queue).
uint32 PostEventMessage();

}  // namespace kelcore
