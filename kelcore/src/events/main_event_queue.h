// The main thread's event queue, reached from inside kelcore by the memory
// service (which posts its flushes there) and by shutdown (which processes
// what is left). Posting works from any thread; creating, processing and
// destroying happen on the main thread.
#pragma once

#include "kel/event_queue.h"
#include "kel/results.h"

namespace kel {

// 0 when made or already there; 0x80004005 when no main thread is recorded,
// the caller is not the main thread, or the queue cannot be made.
qvresult CreateMainThreadEventQueue();
// 0x80040111 when the main thread has no queue.
qvresult PostMainThreadEvent(qvEvent* event);
// 0x80004005 off the main thread, 0x80040111 without a queue.
qvresult ProcessMainThreadEvents();
bool MainThreadHasPendingEvents();
// Destroys the queue with its pending events (their destructors run).
void DestroyMainThreadEventQueue();

}  // namespace kel
