// qvEventQueue: one thread's event queue object and its place in the
// thread's chain of queues.
//
// References: an initialised queue holds one on itself until it is finished
// (it no longer accepts events and has none left), so a queue lives on while
// it drains; the younger queue holds its elder, the elder does not count the
// younger. The accepting flag and the links are guarded by the record's
// monitor.
#include <new>

#include "components/component_access.h"
#include "components/generic_constructor.h"
#include "events/event_queue.h"
#include "events/native_event_queue.h"
#include "kel/interface_ptr.h"
#include "runtime/monitor_hold.h"
#include "runtime/object_support.h"
#include "services/observer_service.h"
#include "threads/thread_object.h"

namespace {

// What PostEventAndWait returns when this queue no longer accepts and has no elder to pass the
// event to.
constexpr qvresult kAbort = KEL_RESULT(0x80004004);

// Answered only by qvEventQueue itself, so a chain can tell its own kind.
constexpr qvID kEventQueueObjectIID = {0x3A8E6C0D, 0x5B21, 0x4F47, {0x9C, 0x52, 0x1E, 0x07, 0xB4, 0x6D, 0x2F, 0x81}};

// Tells the observers of `topic`, when there can be any: a queue made before
// the observer service exists does not bring it into being.
void NotifyIfObserved(qvIBase* subject, const char* topic) {
  kelcore::InterfacePtr<qvIServiceManager> services;
  if (KEL_FAILED(kelcore::GetComponentManager(qvIServiceManager::kIID, services.ReceiveVoid()))) return;
  bool made = false;
  // A failed question counts as "not made", so the notice is dropped without an error.
  if (KEL_FAILED(services->IsServiceInstantiatedByContractID(KEL_OBSERVER_SERVICE_CONTRACTID,
                                                              qvIObserverService::kIID, &made)) ||
      !made)
    return;
  kelcore::NotifyThroughObserverService(subject, topic, nullptr);
}

// A null object and a refused interface both give an empty pointer, so callers test the result
// alone.
template <class I>
kelcore::InterfacePtr<I> QueryAs(qvIBase* object) {
  kelcore::InterfacePtr<I> result;
  if (object) object->QueryInterface(I::kIID, result.ReceiveVoid());
  return result;
}

// Posting starts at this queue and climbs to the elders when it no longer accepts; revoking and
// appending first go to the youngest. Until one of the Init methods succeeds m_queue is null:
// posting fails, pending checks answer false and Guard locks nothing.
class qvEventQueue final : public qvIEventQueue, public qvIEventQueueChain {
  KEL_DECL_ATOMIC_REFCOUNT(qvEventQueue)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    // The pointer given out here is a qvEventQueue, not one of its interfaces, so it must be
    // received as that class, as GetYoungestAccepting does.
    if (out && iid == kEventQueueObjectIID) {
      AddRef();
      *out = this;
      return KEL_OK;
    }
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIEventQueue>(this),
                                     kelcore::IfaceAs<qvIEventQueue>(qvIEventTarget::kIID, this),
                                     kelcore::Iface<qvIEventQueueChain>(this));
  }

  // qvIEventTarget
  KEL_METHOD PostEvent(qvEvent* event) override;
  KEL_METHOD IsOnCurrentThread(bool* out) override;

  // qvIEventQueue
  KEL_METHOD InitEvent(qvEvent* event, void* owner, qvEventHandler handler, qvEventDestructor destructor) override {
    if (!event) return KEL_E_POINTER;
    qvInitEvent(event, owner, handler, destructor);
    return KEL_OK;
  }
  KEL_METHOD PostEventAndWait(qvEvent* event, void** result) override;
  KEL_METHOD HasPendingEvents(bool* out) override;
  KEL_METHOD ProcessPendingEvents() override;
  KEL_METHOD RunEventLoop() override;
  // Asks this queue alone, whereas HasPendingEvents goes on to the elders.
  KEL_METHOD IsEventAvailable(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_queue && kelcore::HasPendingNativeEvents(m_queue);
    return KEL_OK;
  }
  KEL_METHOD GetEvent(qvEvent** out) override;
  KEL_METHOD HandleEvent(qvEvent* event) override {
    if (!event) return KEL_E_POINTER;
    if (!m_queue) return KEL_E_NOT_INITIALIZED;
    // The handler may drop the last outside reference, so the queue is held until the call
    // returns.
    kelcore::InterfacePtr<qvEventQueue> hold(this);
    kelcore::HandleNativeEvent(m_queue, event);
    return KEL_OK;
  }
  KEL_METHOD WaitForEvent(qvEvent** out) override;
  KEL_METHOD_(int32) GetSelectDescriptor() override { return -1; }
  KEL_METHOD Init(bool native) override { return InitForThread(nullptr, native); }
  KEL_METHOD InitForThread(KEL_RuntimeThread* thread, bool native) override;
  KEL_METHOD InitFromNativeQueue(qvNativeEventQueue* queue) override;
  // This is the monitor Guard takes, so posts from other threads wait while a caller holds it.
  // Each successful call needs a matching ExitMonitor on the same thread.
  KEL_METHOD EnterMonitor() override {
    if (!m_queue) return KEL_E_NOT_INITIALIZED;
    KEL_MonitorEnter(m_queue->m_monitor);
    return KEL_OK;
  }
  KEL_METHOD ExitMonitor() override {
    if (!m_queue) return KEL_E_NOT_INITIALIZED;
    return KEL_MonitorExit(m_queue->m_monitor) == 0 ? KEL_OK : KEL_E_FAIL;
  }
  KEL_METHOD RevokeEvents(void* owner) override;
  // The record is lent, not handed over; it stays with this queue or with its maker. An
  // uninitialised queue gives a null record and KEL_E_POINTER, the same code as a null argument.
  KEL_METHOD GetNativeQueue(qvNativeEventQueue** out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_queue;
    return m_queue ? KEL_OK : KEL_E_POINTER;
  }
  KEL_METHOD IsNative(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_queue && m_queue->m_type == kelcore::kNativeEventQueue;
    return KEL_OK;
  }
  KEL_METHOD StopAcceptingEvents() override;

  // qvIEventQueueChain
  KEL_METHOD AppendQueue(qvIEventQueue* queue) override;
  KEL_METHOD Unlink() override;
  KEL_METHOD GetYoungest(qvIEventQueue** out) override;
  KEL_METHOD GetYoungestAccepting(qvIEventQueue** out) override;
  KEL_METHOD SetYounger(qvIEventQueueChain* queue) override {
    Guard hold(this);
    // Stored without a reference, since the younger queue already holds this one and counting both
    // ways would form a cycle. A queue that goes away clears this link through Unlink.
    m_younger = queue;
    return KEL_OK;
  }
  KEL_METHOD GetYounger(qvIEventQueueChain** out) override {
    if (!out) return KEL_E_POINTER;
    Guard hold(this);
    *out = m_younger;
    if (m_younger) m_younger->AddRef();
    return KEL_OK;
  }
  KEL_METHOD SetElder(qvIEventQueueChain* queue) override {
    // The new elder is counted before the old one is released, so setting the same elder again
    // cannot destroy it in between.
    if (queue) queue->AddRef();
    qvIEventQueueChain* previous;
    {
      Guard hold(this);
      previous = m_elder;
      m_elder = queue;
    }
    // Released after the monitor is given up, because this may run the elder's destructor, which
    // unlinks and so calls into other queues.
    if (previous) previous->Release();
    return KEL_OK;
  }
  KEL_METHOD GetElder(qvIEventQueueChain** out) override {
    if (!out) return KEL_E_POINTER;
    Guard hold(this);
    *out = m_elder;
    if (m_elder) m_elder->AddRef();
    return KEL_OK;
  }
  // Handles one link of the chain; RevokeEvents calls it on queue after queue.
  KEL_METHOD RevokeOwnEvents(void* owner) override {
    if (m_queue) kelcore::RevokeNativeEvents(m_queue, owner);
    return KEL_OK;
  }

 private:
  // The order matters: Unlink and the notice still use the record, for its monitor and its type,
  // so the record goes last. A record that was adopted is left to its maker.
  ~qvEventQueue() {
    Unlink();
    if (m_alive) NotifyIfNative(KEL_EVENT_QUEUE_DESTROYED_TOPIC);
    if (m_ownsQueue) kelcore::DestroyNativeEventQueue(m_queue);
  }

  // The record's monitor, when there is a record.
  class Guard {
   public:
    // Before initialisation there is no monitor and both ends do nothing. The pointer is kept here
    // so that the destructor leaves exactly the monitor entered.
    explicit Guard(qvEventQueue* queue) : m_monitor(queue->m_queue ? queue->m_queue->m_monitor : nullptr) {
      if (m_monitor) KEL_MonitorEnter(m_monitor);
    }
    ~Guard() {
      if (m_monitor) KEL_MonitorExit(m_monitor);
    }
    // A copy would leave the monitor a second time.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    KEL_Monitor* m_monitor;
  };

  // The answer can be out of date as soon as the hold ends, so the posting methods test
  // m_accepting under their own hold instead.
  bool Accepting() {
    Guard hold(this);
    return m_accepting;
  }
  bool OnOwnerThread() const { return m_queue && kelcore::IsOwnerThread(m_queue); }
  // The link is read and counted under one hold, so the elder stays valid for the caller even if
  // this queue is unlinked meanwhile.
  kelcore::InterfacePtr<qvIEventQueueChain> Elder() {
    Guard hold(this);
    return kelcore::InterfacePtr<qvIEventQueueChain>(m_elder);
  }
  void NotifyIfNative(const char* topic) {
    if (m_queue && m_queue->m_type == kelcore::kNativeEventQueue)
      NotifyIfObserved(static_cast<qvIEventQueue*>(this), topic);
  }
  qvresult Adopt(qvNativeEventQueue* queue, bool owns);
  // Drops the queue's own reference once it no longer accepts events, has
  // none left and the caller owns it. The caller holds a reference.
  void CheckFinished();

  qvNativeEventQueue* m_queue = nullptr;
  bool m_ownsQueue = false;  // a record adopted from elsewhere stays its maker's
  // Changes once, to false, in StopAcceptingEvents; nothing sets it back.
  bool m_accepting = true;
  // True until CheckFinished drops the queue's own reference, so that reference is released once
  // and the destroyed notice is not repeated by the destructor.
  bool m_alive = true;
  qvIEventQueueChain* m_elder = nullptr;    // one reference
  qvIEventQueueChain* m_younger = nullptr;  // not counted
};

qvresult qvEventQueue::PostEvent(qvEvent* event) {
  if (!event) return KEL_E_POINTER;
  if (!m_queue) return KEL_E_FAIL;
  kelcore::InterfacePtr<qvIEventQueueChain> elder;
  {
    // Checked and posted under one hold, so a queue never takes an event
    // after it stopped accepting.
    Guard hold(this);
    if (m_accepting) return KEL_SUCCEEDED(kelcore::PostNativeEvent(m_queue, event)) ? KEL_OK : KEL_E_FAIL;
    // The elder is only noted here and is called after the hold ends, so this monitor is not kept
    // while another queue takes the event.
    elder = kelcore::InterfacePtr<qvIEventQueueChain>(m_elder);
  }
  kelcore::InterfacePtr<qvIEventQueue> queue = QueryAs<qvIEventQueue>(elder.Get());
  // An elder that has also stopped passes the event to its own elder in turn; if the chain ends
  // first, the post fails.
  return queue ? queue->PostEvent(event) : KEL_E_FAIL;
}

qvresult qvEventQueue::IsOnCurrentThread(bool* out) {
  if (!out) return KEL_E_POINTER;
  *out = OnOwnerThread();
  return KEL_OK;
}

qvresult qvEventQueue::PostEventAndWait(qvEvent* event, void** result) {
  if (result) *result = nullptr;
  if (!event) return KEL_E_POINTER;
  if (!m_queue) return KEL_E_FAIL;
  kelcore::InterfacePtr<qvIEventQueueChain> elder;
  {
    // Declared before the Guard and therefore released after it: the monitor belongs to the
    // record, which must outlive the Guard's exit.
    kelcore::InterfacePtr<qvEventQueue> keep(this);
    // The post is made under this hold too; the wait gives it up.
    Guard hold(this);
    if (m_accepting) return kelcore::PostNativeEventAndWait(m_queue, event, result);
    elder = kelcore::InterfacePtr<qvIEventQueueChain>(m_elder);
  }
  if (!elder) return kAbort;
  kelcore::InterfacePtr<qvIEventQueue> queue = QueryAs<qvIEventQueue>(elder.Get());
  if (!queue) return KEL_E_NOINTERFACE;
  return queue->PostEventAndWait(event, result);
}

qvresult qvEventQueue::HasPendingEvents(bool* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_queue && kelcore::HasPendingNativeEvents(m_queue);
  if (*out) return KEL_OK;
  // Only an empty queue asks its elder, so the walk ends at the first one with something pending.
  kelcore::InterfacePtr<qvIEventQueue> elder = QueryAs<qvIEventQueue>(Elder().Get());
  return elder ? elder->HasPendingEvents(out) : KEL_OK;
}

qvresult qvEventQueue::ProcessPendingEvents() {
  if (!OnOwnerThread()) return KEL_E_FAIL;
  // Handlers may drop outside references and CheckFinished may drop the queue's own, yet members
  // are still read below.
  kelcore::InterfacePtr<qvEventQueue> hold(this);
  kelcore::ProcessPendingNativeEvents(m_queue);
  // A queue that has stopped accepting gets a second pass if events remain, since CheckFinished
  // ends it only when it is empty.
  if (!Accepting() && kelcore::HasPendingNativeEvents(m_queue)) kelcore::ProcessPendingNativeEvents(m_queue);
  CheckFinished();
  // The elder is read after the handlers have run, so a chain they changed is followed as it now
  // stands. Its result is ignored.
  kelcore::InterfacePtr<qvIEventQueue> elder = QueryAs<qvIEventQueue>(Elder().Get());
  if (elder) elder->ProcessPendingEvents();
  return KEL_OK;
}

qvresult qvEventQueue::RunEventLoop() {
  if (!OnOwnerThread()) return KEL_E_FAIL;
  // Keeps the queue and its record in place while handlers run; the loop ends when the wait yields
  // no event.
  kelcore::InterfacePtr<qvEventQueue> hold(this);
  while (qvEvent* event = kelcore::WaitForNativeEvent(m_queue)) kelcore::HandleNativeEvent(m_queue, event);
  return KEL_OK;
}

qvresult qvEventQueue::GetEvent(qvEvent** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!m_queue) return KEL_E_NOT_INITIALIZED;
  kelcore::InterfacePtr<qvEventQueue> hold(this);
  *out = kelcore::GetNativeEvent(m_queue);
  // The event just taken no longer counts as pending, so a stopped queue may finish here, before
  // the caller has handled it. A caller that goes on to HandleEvent needs its own reference to the
  // queue.
  CheckFinished();
  return KEL_OK;
}

qvresult qvEventQueue::WaitForEvent(qvEvent** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // Waiting is for the owner thread alone; GetEvent has no such test.
  if (!OnOwnerThread()) return KEL_E_FAIL;
  kelcore::InterfacePtr<qvEventQueue> hold(this);
  *out = kelcore::WaitForNativeEvent(m_queue);
  CheckFinished();
  return KEL_OK;
}

qvresult qvEventQueue::InitForThread(KEL_RuntimeThread* thread, bool native) {
  if (m_queue) return KEL_E_ALREADY_INITIALIZED;
  // Null means the calling thread. The main-thread value is a marker, not a pointer to use, and
  // must be replaced before the record is made.
  if (!thread) {
    thread = KEL_GetCurrentThread();
  } else if (thread == KEL_EVENT_QUEUE_MAIN_THREAD) {
    thread = kelcore::MainRuntimeThread();
    if (!thread) return KEL_E_FAIL;
  }
  qvNativeEventQueue* queue =
      kelcore::CreateNativeEventQueue(native ? kelcore::kNativeEventQueue : kelcore::kMonitoredEventQueue, thread);
  if (!queue) return KEL_E_FAIL;
  return Adopt(queue, true);
}

// The queue uses this record, monitor included, until its destructor ends, so the maker must keep
// it at least that long.
qvresult qvEventQueue::InitFromNativeQueue(qvNativeEventQueue* queue) {
  if (!queue) return KEL_E_POINTER;
  if (m_queue) return KEL_E_ALREADY_INITIALIZED;
  return Adopt(queue, false);
}

qvresult qvEventQueue::Adopt(qvNativeEventQueue* queue, bool owns) {
  // Set before the notice, because NotifyIfNative reads the type from m_queue and would otherwise
  // stay silent.
  m_queue = queue;
  m_ownsQueue = owns;
  AddRef();  // the queue's own, dropped once it is finished
  NotifyIfNative(KEL_EVENT_QUEUE_ACTIVATED_TOPIC);
  return KEL_OK;
}

qvresult qvEventQueue::RevokeEvents(void* owner) {
  kelcore::InterfacePtr<qvIEventQueue> youngest;
  // Starting from the youngest covers the whole chain, whichever queue was asked.
  qvresult rv = GetYoungest(youngest.Receive());
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIEventQueueChain> queue = QueryAs<qvIEventQueueChain>(youngest.Get());
  while (queue) {
    // RevokeEvents here would start again from the youngest at each link.
    queue->RevokeOwnEvents(owner);
    kelcore::InterfacePtr<qvIEventQueueChain> elder;
    queue->GetElder(elder.Receive());
    queue = elder;
  }
  return KEL_OK;
}

qvresult qvEventQueue::StopAcceptingEvents() {
  kelcore::InterfacePtr<qvEventQueue> hold(this);
  {
    Guard guard(this);
    m_accepting = false;
  }
  // Called once the Guard is gone. On a thread other than the owner it does nothing, and the queue
  // finishes later, when its owner processes or takes events.
  CheckFinished();
  return KEL_OK;
}

void qvEventQueue::CheckFinished() {
  if (!m_queue || !OnOwnerThread()) return;
  {
    Guard hold(this);
    // Tested and cleared under one hold: no post can slip in between finding the queue empty and
    // marking it finished, and a second call returns here.
    if (!m_alive || m_accepting || kelcore::HasPendingNativeEvents(m_queue)) return;
    m_alive = false;
  }
  // Sent with the Guard released, so observers do not run under the queue's monitor.
  NotifyIfNative(KEL_EVENT_QUEUE_DESTROYED_TOPIC);
  // Gives back the reference Adopt took. It must come last, with the caller's own reference
  // keeping the object for the return.
  Release();
}

qvresult qvEventQueue::AppendQueue(qvIEventQueue* queue) {
  if (!queue) return KEL_E_POINTER;
  kelcore::InterfacePtr<qvIEventQueueChain> added = QueryAs<qvIEventQueueChain>(queue);
  if (!added) return KEL_E_NOINTERFACE;
  kelcore::InterfacePtr<qvIEventQueue> youngest;
  // The new queue goes on the young end wherever in the chain this is called: with A older than B,
  // A.AppendQueue(C) makes C the younger of B.
  qvresult rv = GetYoungest(youngest.Receive());
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIEventQueueChain> last = QueryAs<qvIEventQueueChain>(youngest.Get());
  if (!last) return KEL_E_NOINTERFACE;
  last->SetYounger(added.Get());
  // From here on the added queue holds the one before it.
  added->SetElder(last.Get());
  return KEL_OK;
}

qvresult qvEventQueue::Unlink() {
  qvIEventQueueChain* elder;
  qvIEventQueueChain* younger;
  {
    Guard hold(this);
    // Both links are taken out under the monitor and the neighbours called after it, so a second
    // call finds nothing to do.
    elder = m_elder;
    younger = m_younger;
    m_elder = nullptr;
    m_younger = nullptr;
  }
  // With A, B, C from eldest to youngest and B leaving, C takes its own reference to A before B
  // gives up its one below, so A survives the change.
  if (younger) younger->SetElder(elder);
  if (elder) {
    elder->SetYounger(younger);
    elder->Release();
  }
  return KEL_OK;
}

qvresult qvEventQueue::GetYoungest(qvIEventQueue** out) {
  if (!out) return KEL_E_POINTER;
  // A queue with no younger one returns itself.
  kelcore::InterfacePtr<qvIEventQueueChain> queue(static_cast<qvIEventQueueChain*>(this));
  for (;;) {
    kelcore::InterfacePtr<qvIEventQueueChain> younger;
    queue->GetYounger(younger.Receive());
    if (!younger) break;
    queue = younger;
  }
  return queue->QueryInterface(qvIEventQueue::kIID, reinterpret_cast<void**>(out));
}

// Returns KEL_OK with a null result when no queue in the chain accepts, so callers must test the
// pointer as well.
qvresult qvEventQueue::GetYoungestAccepting(qvIEventQueue** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  kelcore::InterfacePtr<qvIEventQueue> youngest;
  qvresult rv = GetYoungest(youngest.Receive());
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIEventQueueChain> queue = QueryAs<qvIEventQueueChain>(youngest.Get());
  while (queue) {
    kelcore::InterfacePtr<qvEventQueue> object;
    queue->QueryInterface(kEventQueueObjectIID, object.ReceiveVoid());
    // Chain members of another kind do not answer the private identifier and are passed over, as
    // are uninitialised queues.
    if (object && object->m_queue && object->Accepting()) {
      *out = static_cast<qvIEventQueue*>(object.Detach());
      return KEL_OK;
    }
    kelcore::InterfacePtr<qvIEventQueueChain> elder;
    queue->GetElder(elder.Receive());
    queue = elder;
  }
  return KEL_OK;
}

}  // namespace

namespace kelcore {

qvresult __cdecl EventQueueConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<qvEventQueue>(outer, iid, out);
}

}  // namespace kelcore
