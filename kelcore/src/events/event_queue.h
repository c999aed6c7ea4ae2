// The event queue object ("@core/event-queue;1") and the queue service
// ("@core/event-queue-service;1") inside kelcore.
#pragma once

#include "kel/event_queue.h"

namespace kelcore {

qvresult __cdecl EventQueueConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl EventQueueServiceConstructor(qvIBase* outer, const qvID& iid, void** out);

// The event queue of `thread` (a runtime thread, or KEL_EVENT_QUEUE_MAIN_THREAD
// or KEL_EVENT_QUEUE_CURRENT_THREAD) through the process's queue service.
qvresult GetThreadEventQueue(KEL_RuntimeThread* thread, qvIEventQueue** out);

}  // namespace kelcore
