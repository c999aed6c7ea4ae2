// The memory service inside kelcore: its component constructor, the flush
// request behind the "memory-pressure" topic, and the flusher thread that
// start-up starts and shutdown stops.
#pragma once

#include "kel/memory_service.h"
#include "kel/runtime.h"

namespace kelcore {

// Constructor of "@core/corix/memory-service;1": answers for the static object.
qvresult __cdecl MemoryServiceConstructor(qvIBase* outer, const qvID& iid, void** out);
qvIMemory* MemoryService();

// Tells observers of "memory-pressure" with `reason` (a static text), now on
// the main thread when immediate, else through the main thread's event queue.
// A request made while one is pending is merged into it.
qvresult RequestMemoryFlush(const char16* reason, bool immediate);

// True when available is less than a tenth of total.
bool PageFileIsLow(uint64 available, uint64 total);

typedef bool (*LowMemoryProbe)();
// Starts the flusher: every `interval` (0: 60 s) it asks `probe` (null: the
// page-file check) and requests a "low-memory" flush when it answers true.
// 0x80004005 when it is running already or cannot be started.
qvresult StartMemoryFlusher(KEL_Interval interval = 0, LowMemoryProbe probe = nullptr);
// Wakes the flusher, joins it and frees what it used; nothing when not started.
void StopMemoryFlusher();

}  // namespace kelcore
