// qvObserverService: topics mapped to lists of observers.
//
// Each list is guarded by its own mutex. A notification walks the live list
// from its newest element down without holding the mutex while observers run,
// but reads each element under it, so observers added or removed on other
// threads at the same time never leave it reading a stale slot.
#include <mutex>
#include <new>

#include "components/component_access.h"
#include "components/generic_constructor.h"
#include "collections/keyed_hashtable.h"
#include "kel/weak_reference.h"
#include "runtime/mutex_hold.h"
#include "runtime/object_support.h"
#include "services/observer_service.h"
#include "collections/supports_array.h"

namespace {

const char kWildcard[] = "*";

// The observers of one topic. Shared with the enumerators made over it, so it
// outlives the service while one of them is held.
class ObserverList {
 public:
  static ObserverList* New() {
    KEL_Mutex* lock = KEL_MutexCreate();
    if (!lock) return nullptr;
    auto* list = new (std::nothrow) ObserverList(lock);
    if (!list) KEL_MutexDestroy(lock);
    return list;
  }
  void AddRef() { KEL_AtomicIncrement(&m_refCount); }
  void Release() {
    if (KEL_AtomicDecrement(&m_refCount) == 0) delete this;
  }

  KEL_Mutex* Lock() { return m_lock; }
  qvISupportsArray* m_array = nullptr;  // made at the first add, guarded by the lock

 private:
  explicit ObserverList(KEL_Mutex* lock) : m_lock(lock) {}
  ~ObserverList() {
    if (m_array) m_array->Release();
    KEL_MutexDestroy(m_lock);
  }

  int32 m_refCount = 1;
  KEL_Mutex* m_lock;
};

// Walks a list from the count it had when made down to 0; weak entries are
// resolved to their object (null once it is gone).
class ObserverEnumerator final : public qvIEnumerator {
  KEL_DECL_ATOMIC_REFCOUNT(ObserverEnumerator)

 public:
  // Call with the list's lock held.
  explicit ObserverEnumerator(ObserverList* list) : m_list(list), m_array(list->m_array) {
    m_list->AddRef();
    if (m_array) {
      m_array->AddRef();
      uint32 count = 0;
      m_array->Count(&count);
      m_index = static_cast<int32>(count);
    }
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIEnumerator>(this));
  }

  KEL_METHOD HasMoreElements(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_array && m_index > 0;
    return KEL_OK;
  }

  KEL_METHOD GetNext(qvIBase** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (!m_array) return KEL_OK;
    if (m_index <= 0) return KEL_E_UNEXPECTED;
    qvIBase* element;
    {
      kelcore::MutexHold hold(m_list->Lock());
      --m_index;
      element = m_array->ElementAt(static_cast<uint32>(m_index));
    }
    if (!element) return KEL_OK;
    qvIWeakRef* weak = nullptr;
    if (KEL_SUCCEEDED(element->QueryInterface(qvIWeakRef::kIID, reinterpret_cast<void**>(&weak)))) {
      element->Release();
      element = nullptr;
      weak->QueryReferent(qvIBase::kIID, reinterpret_cast<void**>(&element));
      weak->Release();
    }
    *out = element;
    return KEL_OK;
  }

 private:
  ~ObserverEnumerator() {
    if (m_array) m_array->Release();
    m_list->Release();
  }

  ObserverList* m_list;
  qvISupportsArray* m_array;
  int32 m_index = 0;
};

class qvObserverService final : public qvIObserverService {
  KEL_DECL_ATOMIC_REFCOUNT(qvObserverService)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIObserverService>(this));
  }

  KEL_METHOD AddObserver(qvIObserver* observer, const char* topic, bool holdWeak) override;
  KEL_METHOD RemoveObserver(qvIObserver* observer, const char* topic) override;
  KEL_METHOD NotifyObservers(qvIBase* subject, const char* topic, const char16* data) override;
  KEL_METHOD EnumerateObservers(const char* topic, qvIEnumerator** out) override;

 private:
  ~qvObserverService() {
    if (m_topics) {
      m_topics->Reset(
          [](const kelcore::HashKey*, void* value, void*) {
            static_cast<ObserverList*>(value)->Release();
            return true;
          },
          nullptr);
      delete m_topics;
    }
  }

  // The topic's list, made and stored when the topic is new; no reference is
  // added (the table keeps one).
  qvresult FindList(const char* topic, ObserverList** out);

  std::mutex m_findLock;  // one list per topic even when two threads name it first
  kelcore::Hashtable* m_topics = nullptr;
};

qvresult qvObserverService::FindList(const char* topic, ObserverList** out) {
  std::lock_guard<std::mutex> hold(m_findLock);
  if (!m_topics) {
    m_topics = new (std::nothrow) kelcore::Hashtable(256, true);
    if (!m_topics) return KEL_E_OUTOFMEMORY;
  }
  kelcore::TextKey key(topic);
  auto* list = static_cast<ObserverList*>(m_topics->Get(&key));
  if (!list) {
    list = ObserverList::New();
    if (!list) return KEL_E_OUTOFMEMORY;
    m_topics->Put(&key, list);
    if (m_topics->Get(&key) != list) {
      list->Release();
      return KEL_E_OUTOFMEMORY;
    }
  }
  *out = list;
  return KEL_OK;
}

qvresult qvObserverService::AddObserver(qvIObserver* observer, const char* topic, bool holdWeak) {
  if (!observer || !topic) return KEL_E_POINTER;
  ObserverList* list;
  qvresult rv = FindList(topic, &list);
  if (KEL_FAILED(rv)) return rv;

  qvIBase* element = observer;
  qvIWeakRef* weak = nullptr;
  if (holdWeak) {
    qvIWeakRefSource* source = nullptr;
    if (KEL_FAILED(observer->QueryInterface(qvIWeakRefSource::kIID,
                                            reinterpret_cast<void**>(&source)))) {
      return KEL_E_FAIL;
    }
    rv = source->GetWeakReference(&weak);
    source->Release();
    if (KEL_FAILED(rv) || !weak) return KEL_E_FAIL;
    element = weak;
  }

  bool appended = false;
  {
    kelcore::MutexHold hold(list->Lock());
    if (!list->m_array) kelcore::NewSupportsArray(&list->m_array);  // the list's reference
    if (list->m_array) {
      appended = list->m_array->AppendElement(element) != 0;
      rv = appended ? KEL_OK : KEL_E_FAIL;
    } else {
      rv = KEL_E_OUTOFMEMORY;
    }
  }
  if (weak) weak->Release();
  return rv;
}

qvresult qvObserverService::RemoveObserver(qvIObserver* observer, const char* topic) {
  if (!observer || !topic) return KEL_E_POINTER;
  ObserverList* list;
  qvresult rv = FindList(topic, &list);
  if (KEL_FAILED(rv)) return rv;

  // Asked before the lock is taken, so no observer code runs under it.
  qvIWeakRef* weak = nullptr;
  qvIWeakRefSource* source = nullptr;
  if (KEL_SUCCEEDED(observer->QueryInterface(qvIWeakRefSource::kIID,
                                             reinterpret_cast<void**>(&source)))) {
    if (KEL_FAILED(source->GetWeakReference(&weak))) weak = nullptr;
    source->Release();
  }

  bool removed = false;
  {
    kelcore::MutexHold hold(list->Lock());
    if (list->m_array) {
      if (weak) removed = list->m_array->RemoveElement(weak) != 0;
      if (!removed) removed = list->m_array->RemoveElement(observer) != 0;
    }
  }
  if (weak) weak->Release();
  return removed ? KEL_OK : KEL_E_FAIL;
}

qvresult qvObserverService::EnumerateObservers(const char* topic, qvIEnumerator** out) {
  if (!out || !topic) return KEL_E_POINTER;
  *out = nullptr;
  ObserverList* list;
  qvresult rv = FindList(topic, &list);
  if (KEL_FAILED(rv)) return rv;
  ObserverEnumerator* enumerator;
  {
    kelcore::MutexHold hold(list->Lock());
    enumerator = new (std::nothrow) ObserverEnumerator(list);
  }
  if (!enumerator) return KEL_E_OUTOFMEMORY;
  enumerator->AddRef();
  *out = enumerator;
  return KEL_OK;
}

void TellEach(qvIEnumerator* observers, qvIBase* subject, const char* topic, const char16* data) {
  bool more = false;
  while (KEL_SUCCEEDED(observers->HasMoreElements(&more)) && more) {
    qvIBase* element = nullptr;
    if (KEL_FAILED(observers->GetNext(&element))) break;
    if (!element) continue;  // a weak observer that is gone
    qvIObserver* observer = nullptr;
    if (KEL_FAILED(element->QueryInterface(qvIObserver::kIID, reinterpret_cast<void**>(&observer)))) {
      qvIWeakRef* weak = nullptr;
      if (KEL_SUCCEEDED(element->QueryInterface(qvIWeakRef::kIID, reinterpret_cast<void**>(&weak)))) {
        weak->QueryReferent(qvIObserver::kIID, reinterpret_cast<void**>(&observer));
        weak->Release();
      }
    }
    element->Release();
    if (observer) {
      observer->Observe(subject, topic, data);
      observer->Release();
    }
  }
}

qvresult qvObserverService::NotifyObservers(qvIBase* subject, const char* topic,
                                            const char16* data) {
  if (!topic) return KEL_E_POINTER;
  qvIEnumerator* wildcard = nullptr;
  qvIEnumerator* observers = nullptr;
  qvresult wildcardResult = EnumerateObservers(kWildcard, &wildcard);
  qvresult rv = EnumerateObservers(topic, &observers);
  if (KEL_FAILED(rv) && KEL_FAILED(wildcardResult)) return rv;
  if (observers) {
    TellEach(observers, subject, topic, data);
    observers->Release();
  }
  if (wildcard) {
    TellEach(wildcard, subject, topic, data);
    wildcard->Release();
  }
  return KEL_OK;
}

}  // namespace

namespace kelcore {

qvresult __cdecl ObserverServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<qvObserverService>(outer, iid, out);
}

qvresult NotifyThroughObserverService(qvIBase* subject, const char* topic, const char16* data) {
  qvIObserverService* service = nullptr;
  if (KEL_FAILED(GetServiceByContractID(KEL_OBSERVER_SERVICE_CONTRACTID, &service))) return KEL_OK;
  service->NotifyObservers(subject, topic, data);
  service->Release();
  return KEL_OK;
}

}  // namespace kelcore
