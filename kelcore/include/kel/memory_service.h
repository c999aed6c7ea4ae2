// The memory service: the framework's allocator as a component, plus the
// "memory-pressure" topic. Its observers are told, always on the main thread,
// when an allocation failed ("alloc-failure"), when the page file runs low
// ("low-memory") or when someone asked for a heap minimisation
// ("heap-minimize"), so they can drop caches.
#pragma once

#include "kel/ibase.h"
#include "kel/memory.h"

#ifdef __cplusplus
// One static object per process: AddRef and Release always answer 1.
struct qvIMemory : qvIBase {
  KEL_INTERFACE_ID(0x59E7E77A, 0x38E4, 0x11D4, 0x8C, 0xF5, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3);
  KEL_METHOD_(void*) Alloc(uint32 size) = 0;
  KEL_METHOD_(void*) Realloc(void* block, uint32 size) = 0;
  KEL_METHOD_(void) Free(void* block) = 0;
  // immediate: notify now, which only the main thread may ask (else 0x80004005);
  // otherwise the notification is posted to the main thread's event queue.
  KEL_METHOD HeapMinimize(bool immediate) = 0;
  // True when less than a tenth of the page file is free.
  KEL_METHOD IsLowMemory(bool* out) = 0;
};
#else
typedef struct qvIMemory qvIMemory;
#endif

#define KEL_MEMORY_PRESSURE_TOPIC "memory-pressure"
#define KEL_MEMORY_SERVICE_CONTRACTID "@core/corix/memory-service;1"
#define KEL_MEMORY_SERVICE_CID \
  { 0x30A04E40, 0x38E7, 0x11D4, { 0x8C, 0xF5, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3 } }

// The static memory service; no reference is counted.
KEL_API(qvresult) KEL_GetMemory(qvIMemory** out);
