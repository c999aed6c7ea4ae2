// qvConsoleService: a ring of the last 250 messages and the listeners told of
// each new one. Listeners are called outside the lock, from a snapshot; a
// message that a listener logs while it is told is stored but not delivered,
// so a listener never recurses into itself.
#include "services/console_service.h"

#include <new>
#include <vector>

#include "collections/keyed_hashtable.h"
#include "kel/binary_streams.h"
#include "components/component_access.h"
#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "kel/memory.h"
#include "runtime/boundary.h"
#include "runtime/mutex_hold.h"
#include "runtime/object_support.h"
#include "strings/string_ops.h"

namespace kelcore {

qvIClassInfo* g_consoleServiceClassInfo = nullptr;

namespace {

constexpr uint32 kRingSize = 250;

// A listener as the key of its entry: compared by identity and not held
// (its proxy holds it), so no listener is released under the lock.
class ListenerKey final : public HashKey {
 public:
  explicit ListenerKey(qvIConsoleListener* listener) : m_listener(listener) {}
  uint32 HashCode() const override {
    // Drops the two lowest bits, which alignment keeps at zero, and folds in the upper half of a
    // 64-bit address. For 0x100000040 the first part is 0x40000010 and the second 1, which gives
    // 0x40000011.
    uint64 bits = reinterpret_cast<uintptr_t>(m_listener);
    return static_cast<uint32>(bits >> 2) ^ static_cast<uint32>(bits >> 32);
  }
  bool Equals(const HashKey* other) const override {
    return static_cast<const ListenerKey*>(other)->m_listener == m_listener;
  }
  // Register and unregister build their key on the stack, so the table needs a copy that outlives
  // the call.
  HashKey* Clone() const override { return new (std::nothrow) ListenerKey(m_listener); }
  // As a weak reference: the key does not hold the listener.
  qvresult Write(qvIObjectOutputStream* stream) const override {
    if (!stream) return KEL_E_POINTER;
    qvresult rv = stream->WriteBoolean(m_listener != nullptr);
    if (KEL_FAILED(rv) || !m_listener) return rv;
    return stream->WriteObject(m_listener, false);
  }

 private:
  qvIConsoleListener* m_listener;
};

class ConsoleMessage final : public qvIConsoleMessage {
  KEL_DECL_ATOMIC_REFCOUNT(ConsoleMessage)

 public:
  // The message takes over the copied text and frees it in its destructor; only when the message
  // itself cannot be allocated is the copy freed here. The caller must AddRef the result before
  // using it.
  static ConsoleMessage* New(const char16* text) {
    char16* copy = HeapCopy(text, kMeasure);
    if (!copy) return nullptr;
    auto* message = new (std::nothrow) ConsoleMessage(copy);
    if (!message) KEL_Free(copy);
    return message;
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIConsoleMessage>(this));
  }
  // Hands out a fresh copy that the caller must free, so the stored text stays unchanged for other
  // readers.
  KEL_METHOD GetMessage(char16** out) override {
    if (!out) return KEL_E_POINTER;
    *out = HeapCopy(m_text, kMeasure);
    return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
  }

 private:
  explicit ConsoleMessage(char16* text) : m_text(text) {}
  ~ConsoleMessage() { KEL_Free(m_text); }

  char16* m_text;
};

class ConsoleService final : public qvIConsoleService {
  KEL_DECL_ATOMIC_REFCOUNT(ConsoleService)

 public:
  static ConsoleService* New() {
    KEL_Mutex* lock = KEL_MutexCreate();
    if (!lock) return nullptr;
    auto* service = new (std::nothrow) ConsoleService(lock);
    if (!service) KEL_MutexDestroy(lock);
    return service;
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIConsoleService>(this));
  }

  // Stores the message and copies the listeners' proxies in one hold of the lock, then delivers
  // with the lock free. A listener may therefore register, unregister or log from inside Observe
  // without waiting on a lock its own caller holds.
  KEL_METHOD LogMessage(qvIConsoleMessage* message) override {
    if (!message) return KEL_E_INVALIDARG;
    return Guarded([&] {
      std::vector<InterfacePtr<qvIConsoleListener>> listeners;
      qvIConsoleMessage* replaced;
      {
        MutexHold hold(m_lock);
        // This reference belongs to the ring slot; it is given up when the slot is overwritten or
        // the service is destroyed.
        message->AddRef();
        replaced = m_ring[m_writePosition];
        m_ring[m_writePosition] = message;
        // m_writePosition stays within 0 to 249. After the 250th message it goes from 249 to 250
        // and wraps to 0, and from then on m_full tells that every slot is in use and the next one
        // to write holds the oldest message.
        if (++m_writePosition == kRingSize) {
          m_writePosition = 0;
          m_full = true;
        }
        // Room first, so the walk itself never allocates; without it the
        // message is kept and nobody is told of it.
        bool room = true;
        try {
          listeners.reserve(m_listeners.Count());
        } catch (const std::bad_alloc&) {
          room = false;
        }
        if (room) {
          m_listeners.Enumerate(
              [](const HashKey*, void* value, void* closure) {
                static_cast<std::vector<InterfacePtr<qvIConsoleListener>>*>(closure)->emplace_back(
                    static_cast<qvIConsoleListener*>(value));
                return int32(1);
              },
              &listeners);
        }
      }
      // Released outside the lock, because dropping the last reference runs the message's
      // destructor, which may be code from elsewhere that calls back into this service.
      if (replaced) replaced->Release();

      // The exchange lets one delivery run at a time. The flag belongs to the service and not to a
      // thread, so a message logged on any thread during a delivery is only stored. The early
      // return leaves the flag at 1 for the delivery that set it.
      if (KEL_AtomicSet(&m_delivering, 1) != 0) return KEL_OK;
      for (auto& listener : listeners) listener->Observe(message);
      KEL_AtomicSet(&m_delivering, 0);
      return KEL_OK;
    });
  }

  KEL_METHOD LogStringMessage(const char16* text) override {
    if (!text) return KEL_E_INVALIDARG;
    ConsoleMessage* message = ConsoleMessage::New(text);
    if (!message) return KEL_E_OUTOFMEMORY;
    // Keeps the message alive through the delivery, when the ring may already have dropped its own
    // reference.
    message->AddRef();
    qvresult rv = LogMessage(message);
    message->Release();
    return rv;
  }

  KEL_METHOD GetMessageArray(qvIConsoleMessage*** out, uint32* count) override {
    if (!out || !count) return KEL_E_POINTER;
    *out = nullptr;
    *count = 0;
    MutexHold hold(m_lock);
    // Before the first wrap the messages lie in slots 0 to m_writePosition - 1; afterwards all 250
    // slots count.
    uint32 stored = m_full ? kRingSize : m_writePosition;
    // Room for at least one pointer, so that an empty ring still gives a non-null array, with a
    // count of 0.
    auto* array = static_cast<qvIConsoleMessage**>(KEL_Alloc(sizeof(qvIConsoleMessage*) * (stored ? stored : 1)));
    if (!array) return KEL_E_FAIL;
    array[0] = nullptr;
    // The copy runs from oldest to newest. In a full ring with m_writePosition 3, i = 0 reads slot
    // 3, i = 247 reads slot 0 and i = 249 reads slot 2, the newest. Each copied pointer gets a
    // reference that the caller must release.
    uint32 first = m_full ? m_writePosition : 0;
    for (uint32 i = 0; i < stored; ++i) {
      array[i] = m_ring[(first + i) % kRingSize];
      array[i]->AddRef();
    }
    *out = array;
    *count = stored;
    return KEL_OK;
  }

  KEL_METHOD RegisterListener(qvIConsoleListener* listener) override {
    if (!listener) return KEL_E_INVALIDARG;
    // The proxy is obtained before the lock is taken, so no other component is called while it is
    // held.
    InterfacePtr<qvIProxyManager> proxies;
    if (KEL_FAILED(GetServiceByContractID(KEL_PROXY_MANAGER_CONTRACTID, proxies.Receive())))
      return KEL_E_NOT_AVAILABLE;
    qvIConsoleListener* proxy = nullptr;
    qvresult rv = proxies->GetAsyncProxy(qvIConsoleListener::kIID, listener, reinterpret_cast<void**>(&proxy));
    if (KEL_FAILED(rv)) return rv;
    if (!proxy) return KEL_E_FAIL;
    qvIConsoleListener* earlier;
    {
      MutexHold hold(m_lock);
      ListenerKey key(listener);
      earlier = static_cast<qvIConsoleListener*>(m_listeners.Put(&key, proxy));
      // Reading the key back shows whether Put stored the proxy; if it did not, the reference is
      // released below and the caller gets an error.
      if (m_listeners.Get(&key) != proxy) rv = KEL_E_OUTOFMEMORY;
    }
    // Registering a listener again replaces its entry, so the table's reference to the former
    // proxy has to go.
    if (earlier) earlier->Release();
    if (KEL_FAILED(rv)) proxy->Release();
    return rv;
  }

  KEL_METHOD UnregisterListener(qvIConsoleListener* listener) override {
    qvIConsoleListener* proxy;
    {
      MutexHold hold(m_lock);
      ListenerKey key(listener);
      proxy = static_cast<qvIConsoleListener*>(m_listeners.Remove(&key));
    }
    // An unknown listener leaves proxy null, and the call still succeeds.
    if (proxy) proxy->Release();
    return KEL_OK;
  }

 private:
  explicit ConsoleService(KEL_Mutex* lock) : m_lock(lock) {}
  ~ConsoleService() {
    for (qvIConsoleMessage* message : m_ring) {
      if (message) message->Release();
    }
    m_listeners.Reset(
        [](const HashKey*, void* value, void*) {
          static_cast<qvIConsoleListener*>(value)->Release();
          return true;
        },
        nullptr);
    KEL_MutexDestroy(m_lock);
  }

  KEL_Mutex* m_lock;
  qvIConsoleMessage* m_ring[kRingSize] = {};
  uint32 m_writePosition = 0;
  bool m_full = false;
  Hashtable m_listeners;  // listener -> its proxy, one reference each
  int32 m_delivering = 0;
};

}  // namespace

qvresult __cdecl ConsoleServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponentWith([] { return ConsoleService::New(); }, outer, iid, out);
}

qvresult __cdecl ConsoleServiceGetInterfaces(uint32* count, qvID*** array) {
  if (!count || !array) return KEL_E_POINTER;
  *count = 0;
  *array = nullptr;
  auto* list = static_cast<qvID**>(KEL_Alloc(sizeof(qvID*)));
  auto* iid = static_cast<qvID*>(KEL_Alloc(sizeof(qvID)));
  // One allocation may have worked while the other failed, so both are freed before returning.
  if (!list || !iid) {
    KEL_Free(list);
    KEL_Free(iid);
    return KEL_E_OUTOFMEMORY;
  }
  *iid = qvIConsoleService::kIID;
  list[0] = iid;
  *array = list;
  *count = 1;
  return KEL_OK;
}

}  // namespace kelcore
