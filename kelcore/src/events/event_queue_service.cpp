// qvEventQueueService: one chain of event queues per thread, kept by runtime
// thread in a double-hashing table under the service's monitor. The eldest
// queue of each chain is held by the table.
#include <new>

#include "collections/double_hash_table.h"
#include "components/component_access.h"
#include "events/event_queue.h"
#include "kel/interface_ptr.h"
#include "runtime/monitor_hold.h"
#include "runtime/object_support.h"
#include "threads/thread_object.h"

namespace {

struct ThreadEntry {
  // Must stay first: the table hands out header pointers that are cast straight to ThreadEntry.
  qvHashEntryHdr m_hdr;
  const void* m_thread;     // the key, where the stub entry keeps it
  qvIEventQueue* m_eldest;  // one reference
};

bool InitThreadEntry(qvHashTable*, qvHashEntryHdr* hdr, const void* key) {
  auto* entry = reinterpret_cast<ThreadEntry*>(hdr);
  entry->m_thread = key;
  // A new entry holds no queue yet; EnsureQueue and PushQueue fill it in under the same monitor
  // hold that added it.
  entry->m_eldest = nullptr;
  return true;
}

// Entries give up their queue before they are cleared (see Forget).
const qvHashTableOps kThreadEntryOps = {
    qvHashStockAlloc,       qvHashStockFree, qvHashStubGetKey,    qvHashStockHashPointer,
    qvHashStubMatchPointer, qvHashStockMove, qvHashStockClear,    qvHashStockFinalize,
    InitThreadEntry,
};

// Gives an empty pointer for a null object or a refused interface.
template <class I>
kelcore::InterfacePtr<I> QueryAs(qvIBase* object) {
  kelcore::InterfacePtr<I> result;
  if (object) object->QueryInterface(I::kIID, result.ReceiveVoid());
  return result;
}

// 0 the calling thread, 1 the main thread, else the thread itself; null when
// there is no main thread.
KEL_RuntimeThread* ResolveThread(KEL_RuntimeThread* thread) {
  if (thread == KEL_EVENT_QUEUE_CURRENT_THREAD) return KEL_GetCurrentThread();
  if (thread == KEL_EVENT_QUEUE_MAIN_THREAD) return kelcore::MainRuntimeThread();
  return thread;
}

// The table maps a runtime thread to the eldest queue of its chain. Younger queues are reached
// from there through the chain links and are not counted by the table; they live by their own
// reference and those of their users.
class qvEventQueueService final : public qvIEventQueueService {
  KEL_DECL_ATOMIC_REFCOUNT(qvEventQueueService)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIEventQueueService>(this));
  }

  // The table, the monitor and the main thread's native queue.
  qvresult Start();

  // Does nothing when the thread already has a queue, even one of the other kind; the same goes
  // for the monitored form below.
  KEL_METHOD CreateNativeQueue() override { return EnsureQueue(KEL_EVENT_QUEUE_CURRENT_THREAD, true); }
  KEL_METHOD CreateMonitoredQueue() override { return EnsureQueue(KEL_EVENT_QUEUE_CURRENT_THREAD, false); }
  KEL_METHOD DestroyQueue() override;
  KEL_METHOD CreateForThreadObject(qvIThread* thread, bool native, qvIEventQueue** out) override;
  KEL_METHOD CreateFromNativeQueue(qvNativeEventQueue* queue, qvIEventQueue** out) override;
  KEL_METHOD PushQueue(qvIEventQueue** out) override;
  KEL_METHOD PopQueue(qvIEventQueue* queue) override;
  KEL_METHOD GetQueueForThread(KEL_RuntimeThread* thread, qvIEventQueue** out) override;
  KEL_METHOD ResolveQueue(qvIEventQueue* queue, qvIEventQueue** out) override;
  KEL_METHOD GetWellKnownQueue(int32 which, qvIEventQueue** out) override;
  KEL_METHOD EnsureQueue(KEL_RuntimeThread* thread, bool native) override;
  KEL_METHOD MakeQueue(KEL_RuntimeThread* thread, bool native, qvIEventQueue** out) override;

 private:
  ~qvEventQueueService();

  // The live entry of `thread`, or null. Under the monitor.
  ThreadEntry* Find(KEL_RuntimeThread* thread) {
    qvHashEntryHdr* hdr = qvHashTableOperate(&m_table, thread, qvHashLookup);
    // A lookup that finds nothing still returns an entry, one that is not live, hence the test
    // before the cast.
    return qvHashEntryIsLive(hdr) ? reinterpret_cast<ThreadEntry*>(hdr) : nullptr;
  }
  // Removes the entry of `thread` and hands its queue's reference over. Under
  // the monitor.
  qvIEventQueue* Forget(KEL_RuntimeThread* thread) {
    ThreadEntry* entry = Find(thread);
    if (!entry) return nullptr;
    qvIEventQueue* eldest = entry->m_eldest;
    // Cleared before removal, since the reference now belongs to the caller, who releases it once
    // the monitor is given up.
    entry->m_eldest = nullptr;
    qvHashTableOperate(&m_table, thread, qvHashRemove);
    return eldest;
  }

  KEL_Monitor* m_monitor = nullptr;
  qvHashTable m_table;
  // Tells the destructor whether there is a table to walk and finish, as Start may fail early.
  bool m_tableReady = false;
};

qvresult qvEventQueueService::Start() {
  m_tableReady = qvHashTableInit(&m_table, &kThreadEntryOps, this, sizeof(ThreadEntry), 16);
  m_monitor = KEL_MonitorCreate();
  // Both are attempted before either is checked; the destructor copes with whichever one is
  // missing.
  if (!m_tableReady || !m_monitor) return KEL_E_OUTOFMEMORY;
  if (!kelcore::MainRuntimeThread()) return KEL_E_FAIL;
  // Comes last because it needs the table and the monitor. If it fails, the constructor function
  // drops the service again.
  return EnsureQueue(KEL_EVENT_QUEUE_MAIN_THREAD, true);
}

// Every queue stops accepting events, youngest first; a queue of the calling
// thread is drained, so that what was posted to it until now still runs and
// the queue ends.
qvEventQueueService::~qvEventQueueService() {
  if (m_tableReady) {
    qvHashTableEnumerate(
        &m_table,
        [](qvHashTable*, qvHashEntryHdr* hdr, uint32, void*) -> uint32 {
          auto* entry = reinterpret_cast<ThreadEntry*>(hdr);
          kelcore::InterfacePtr<qvIEventQueue> queue;
          if (auto chain = QueryAs<qvIEventQueueChain>(entry->m_eldest)) chain->GetYoungest(queue.Receive());
          while (queue) {
            // Stopping comes before processing, because a queue finishes only if it is no longer
            // accepting when its events run out.
            queue->StopAcceptingEvents();
            bool own = false;
            queue->IsOnCurrentThread(&own);
            // Processing is refused on other threads, so their queues are just stopped here and
            // finish when their owners drain them. The call also runs the elders' events; each
            // elder is then stopped on its own turn.
            if (own) queue->ProcessPendingEvents();
            kelcore::InterfacePtr<qvIEventQueueChain> elder;
            // The link is still in place even if the queue has just finished: it is cut in the
            // queue's destructor, and this loop still holds a reference.
            if (auto chain = QueryAs<qvIEventQueueChain>(queue.Get())) chain->GetElder(elder.Receive());
            queue = QueryAs<qvIEventQueue>(elder.Get());
          }
          qvIEventQueue* eldest = entry->m_eldest;
          entry->m_eldest = nullptr;
          if (eldest) eldest->Release();
          return qvHashRemoveEntry;
        },
        nullptr);
    qvHashTableFinish(&m_table);
  }
  if (m_monitor) KEL_MonitorDestroy(m_monitor);
}

qvresult qvEventQueueService::DestroyQueue() {
  qvIEventQueue* eldest;
  {
    kelcore::MonitorHold hold(m_monitor);
    ThreadEntry* entry = Find(KEL_GetCurrentThread());
    // A thread without a queue is not an error.
    if (!entry) return KEL_OK;
    entry->m_eldest->StopAcceptingEvents();
    eldest = Forget(KEL_GetCurrentThread());
  }
  // Released outside the monitor, as this may run the queue's destructor. If events are still
  // pending, the queue's own reference keeps it until they are drained.
  if (eldest) eldest->Release();
  return KEL_OK;
}

qvresult qvEventQueueService::CreateForThreadObject(qvIThread* thread, bool native, qvIEventQueue** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!thread) return KEL_E_POINTER;
  KEL_RuntimeThread* runtimeThread = nullptr;
  qvresult rv = thread->GetRuntimeThread(&runtimeThread);
  if (KEL_FAILED(rv)) return rv;
  if (!runtimeThread) return KEL_E_FAIL;
  // An existing queue is kept and native then has no effect. The queue returned is the youngest
  // accepting one, which may have been pushed later.
  rv = EnsureQueue(runtimeThread, native);
  if (KEL_FAILED(rv)) return rv;
  return GetQueueForThread(runtimeThread, out);
}

qvresult qvEventQueueService::CreateFromNativeQueue(qvNativeEventQueue* queue, qvIEventQueue** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  kelcore::InterfacePtr<qvIEventQueue> made;
  qvresult rv =
      kelcore::CreateByContractID(KEL_EVENT_QUEUE_CONTRACTID, nullptr, qvIEventQueue::kIID, made.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  // The new queue is not entered in the table, so lookups by thread do not find it. A null record
  // is refused by this call.
  rv = made->InitFromNativeQueue(queue);
  if (KEL_FAILED(rv)) return rv;
  *out = made.Detach();
  return KEL_OK;
}

qvresult qvEventQueueService::PushQueue(qvIEventQueue** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  KEL_RuntimeThread* thread = KEL_GetCurrentThread();
  // Held from lookup to insertion, so the thread's chain cannot be added or forgotten in between.
  kelcore::MonitorHold hold(m_monitor);
  ThreadEntry* entry = Find(thread);
  // A thread's first queue is native; a further one copies the kind of the youngest.
  bool native = true;
  kelcore::InterfacePtr<qvIEventQueueChain> eldest;
  if (entry) {
    eldest = QueryAs<qvIEventQueueChain>(entry->m_eldest);
    kelcore::InterfacePtr<qvIEventQueue> youngest;
    if (eldest && KEL_SUCCEEDED(eldest->GetYoungest(youngest.Receive()))) youngest->IsNative(&native);
  }
  kelcore::InterfacePtr<qvIEventQueue> made;
  qvresult rv = MakeQueue(thread, native, made.Receive());
  if (KEL_FAILED(rv)) return rv;
  if (eldest) {
    // Neither the table nor the elder counts the new queue; the caller's reference and the queue's
    // own keep it.
    rv = eldest->AppendQueue(made.Get());
    if (KEL_FAILED(rv)) return rv;
  } else {
    // The table moves its storage on growth: look the entry up afresh.
    entry = reinterpret_cast<ThreadEntry*>(qvHashTableOperate(&m_table, thread, qvHashAdd));
    if (!entry) return KEL_E_OUTOFMEMORY;
    entry->m_eldest = made.Get();
    // A second reference, because this queue goes both into the table and to the caller.
    made->AddRef();
  }
  *out = made.Detach();
  return KEL_OK;
}

qvresult qvEventQueueService::PopQueue(qvIEventQueue* queue) {
  if (!queue) return KEL_E_POINTER;
  qvIEventQueue* forgotten = nullptr;
  {
    kelcore::MonitorHold hold(m_monitor);
    ThreadEntry* entry = Find(KEL_GetCurrentThread());
    if (!entry) return KEL_E_FAIL;
    // Only the eldest is known to the table. A younger queue needs no change here and leaves the
    // chain in its destructor.
    if (entry->m_eldest == queue) forgotten = Forget(KEL_GetCurrentThread());
  }
  // Taken before the table's reference is released, which could otherwise be the last one while
  // the queue is still used below.
  kelcore::InterfacePtr<qvIEventQueue> hold(queue);
  if (forgotten) forgotten->Release();
  queue->StopAcceptingEvents();
  // Runs with the monitor given up, since event handlers may call back into the service. Draining
  // the stopped queue lets it finish.
  queue->ProcessPendingEvents();
  return KEL_OK;
}

qvresult qvEventQueueService::GetQueueForThread(KEL_RuntimeThread* thread, qvIEventQueue** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  KEL_RuntimeThread* resolved = ResolveThread(thread);
  if (!resolved) return KEL_E_NOT_AVAILABLE;
  kelcore::InterfacePtr<qvIEventQueueChain> eldest;
  {
    kelcore::MonitorHold hold(m_monitor);
    ThreadEntry* entry = Find(resolved);
    if (!entry) return KEL_E_NOT_AVAILABLE;
    // The eldest is counted under the monitor, so the chain can be walked after the hold even if
    // the entry is forgotten meanwhile.
    eldest = QueryAs<qvIEventQueueChain>(entry->m_eldest);
  }
  if (!eldest) return KEL_E_NOT_AVAILABLE;
  qvresult rv = eldest->GetYoungestAccepting(out);
  if (KEL_FAILED(rv)) return rv;
  // The chain reports KEL_OK with no queue when none accepts; here that turns into an error.
  return *out ? KEL_OK : KEL_E_NOT_AVAILABLE;
}

qvresult qvEventQueueService::ResolveQueue(qvIEventQueue* queue, qvIEventQueue** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // The argument may be one of the two thread markers cast to a queue pointer, so it is compared
  // before anything is called on it. Null therefore means the calling thread's queue.
  auto* thread = reinterpret_cast<KEL_RuntimeThread*>(queue);
  if (thread == KEL_EVENT_QUEUE_CURRENT_THREAD || thread == KEL_EVENT_QUEUE_MAIN_THREAD)
    return GetQueueForThread(thread, out);
  queue->AddRef();
  *out = queue;
  return KEL_OK;
}

qvresult qvEventQueueService::GetWellKnownQueue(int32 which, qvIEventQueue** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  KEL_RuntimeThread* thread;
  if (which == 0) {
    thread = KEL_EVENT_QUEUE_CURRENT_THREAD;
  } else if (which == 1) {
    thread = KEL_EVENT_QUEUE_MAIN_THREAD;
  } else {
    return KEL_E_INVALIDARG;
  }
  // The reason for a failure is not passed on: no queue and no main thread both give KEL_E_FAIL.
  return KEL_SUCCEEDED(GetQueueForThread(thread, out)) ? KEL_OK : KEL_E_FAIL;
}

qvresult qvEventQueueService::EnsureQueue(KEL_RuntimeThread* thread, bool native) {
  KEL_RuntimeThread* resolved = ResolveThread(thread);
  if (!resolved) return KEL_E_FAIL;
  kelcore::MonitorHold hold(m_monitor);
  // The test and the insertion share one hold, so two threads cannot each make a first queue for
  // the same thread.
  if (Find(resolved)) return KEL_OK;
  kelcore::InterfacePtr<qvIEventQueue> made;
  qvresult rv = MakeQueue(resolved, native, made.Receive());
  if (KEL_FAILED(rv)) return rv;
  auto* entry = reinterpret_cast<ThreadEntry*>(qvHashTableOperate(&m_table, resolved, qvHashAdd));
  if (!entry) return KEL_E_OUTOFMEMORY;
  // Hands the reference from MakeQueue to the table without changing the count.
  entry->m_eldest = made.Detach();
  return KEL_OK;
}

// Makes and initialises a queue without linking it or entering it in the table; EnsureQueue and
// PushQueue do that. The result stays null unless both steps succeed.
qvresult qvEventQueueService::MakeQueue(KEL_RuntimeThread* thread, bool native, qvIEventQueue** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  kelcore::InterfacePtr<qvIEventQueue> made;
  qvresult rv =
      kelcore::CreateByContractID(KEL_EVENT_QUEUE_CONTRACTID, nullptr, qvIEventQueue::kIID, made.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  rv = made->InitForThread(thread, native);
  if (KEL_FAILED(rv)) return rv;
  *out = made.Detach();
  return KEL_OK;
}

}  // namespace

namespace kelcore {

qvresult __cdecl EventQueueServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (out) *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  auto* service = new (std::nothrow) qvEventQueueService();
  if (!service) return KEL_E_OUTOFMEMORY;
  // A temporary reference around Start and QueryInterface. On success the caller's remains after
  // the Release below; on failure that Release destroys the service and whatever Start had made.
  service->AddRef();
  qvresult rv = service->Start();
  if (KEL_SUCCEEDED(rv)) rv = service->QueryInterface(iid, out);
  service->Release();
  return rv;
}

qvresult GetThreadEventQueue(KEL_RuntimeThread* thread, qvIEventQueue** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  InterfacePtr<qvIEventQueueService> service;
  qvresult rv = GetServiceByContractID(KEL_EVENT_QUEUE_SERVICE_CONTRACTID, service.Receive());
  if (KEL_FAILED(rv)) return rv;
  // The queue carries its own reference, so it outlasts the service pointer released on return.
  return service->GetQueueForThread(thread, out);
}

}  // namespace kelcore
