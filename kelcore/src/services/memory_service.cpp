// The memory service object and the memory-pressure flush.
#include "services/memory_service.h"

#include <stdlib.h>
#include <windows.h>

#include "kel/results.h"
#include "events/event_queue.h"
#include "kel/interface_ptr.h"
#include "runtime/object_support.h"
#include "services/observer_service.h"
#include "threads/thread_object.h"

namespace {

// Set while a flush is posted or being told; a request that finds it set is
// merged into that flush.
int32 g_flushPending = 0;

// The one record posted for flushes, so the failure path allocates nothing.
struct FlushEvent {
  qvEvent m_event;
  const char16* m_reason;
};
FlushEvent g_flushEvent;

class qvMemoryService final : public qvIMemory {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIMemory>(this));
  }
  // The object is static: references are not counted.
  KEL_METHOD_(uint32) AddRef() override { return 1; }
  KEL_METHOD_(uint32) Release() override { return 1; }

  KEL_METHOD_(void*) Alloc(uint32 size) override { return KEL_Alloc(size); }
  KEL_METHOD_(void*) Realloc(void* block, uint32 size) override { return KEL_Realloc(block, size); }
  KEL_METHOD_(void) Free(void* block) override { free(block); }
  KEL_METHOD HeapMinimize(bool immediate) override { return kelcore::RequestMemoryFlush(L"heap-minimize", immediate); }
  KEL_METHOD IsLowMemory(bool* out) override {
    if (!out) return KEL_E_POINTER;
    MEMORYSTATUS status;
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    *out = kelcore::PageFileIsLow(status.dwAvailPageFile, status.dwTotalPageFile);
    return KEL_OK;
  }
};

qvMemoryService g_memoryService;

qvresult Notify(const char16* reason) {
  kelcore::NotifyThroughObserverService(&g_memoryService, KEL_MEMORY_PRESSURE_TOPIC, reason);
  KEL_AtomicSet(&g_flushPending, 0);
  return KEL_OK;
}

void* __cdecl HandleFlushEvent(qvEvent* event) {
  Notify(reinterpret_cast<FlushEvent*>(event)->m_reason);
  return nullptr;
}

}  // namespace

namespace kelcore {

qvresult __cdecl MemoryServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (out) *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  return g_memoryService.QueryInterface(iid, out);
}

qvIMemory* MemoryService() { return &g_memoryService; }

bool PageFileIsLow(uint64 available, uint64 total) { return available * 10 < total; }

qvresult RequestMemoryFlush(const char16* reason, bool immediate) {
  if (immediate) {
    KEL_RuntimeThread* mainThread = MainRuntimeThread();
    if (!mainThread || mainThread != KEL_GetCurrentThread()) return KEL_E_FAIL;
  }
  if (KEL_AtomicSet(&g_flushPending, 1) != 0) return KEL_OK;
  if (immediate) return Notify(reason);

  qvInitEvent(&g_flushEvent.m_event, &g_memoryService, HandleFlushEvent, nullptr);
  g_flushEvent.m_reason = reason;
  InterfacePtr<qvIEventQueue> queue;
  qvresult rv = GetThreadEventQueue(KEL_EVENT_QUEUE_MAIN_THREAD, queue.Receive());
  if (KEL_SUCCEEDED(rv)) rv = queue->PostEvent(&g_flushEvent.m_event);
  // Not posted: nothing will clear the flag, so a later request must not be
  // merged into this one.
  if (KEL_FAILED(rv)) KEL_AtomicSet(&g_flushPending, 0);
  return rv;
}

}  // namespace kelcore

KEL_API(qvresult) KEL_GetMemory(qvIMemory** out) {
  if (!out) return KEL_E_POINTER;
  *out = &g_memoryService;
  return KEL_OK;
}
