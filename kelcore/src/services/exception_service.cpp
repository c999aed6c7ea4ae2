// qvExceptionService: per-thread exception managers and the exception
// providers by error module.
//
// One process-wide lock, made once and never destroyed, guards every
// service's alive flag and provider table and the list of all per-thread
// managers. A service that has shut down (at "corix-shutdown" or its last
// release) clears its flag under that lock, so a method that runs at the same
// time, or a thread that ends afterwards, finds it dead instead of using a
// lock that is being destroyed.
//
// Each manager is held once, by the list; a thread's private slot holds its
// manager's address without a reference and is trusted only while that
// manager is still listed for the thread.
#include "services/exception_service.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "collections/keyed_hashtable.h"
#include "components/component_access.h"
#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "kel/observer.h"
#include "runtime/object_support.h"
#include "services/integer_key.h"

namespace kelcore {

namespace {

constexpr char kShutdownTopic[] = "corix-shutdown";

class ExceptionService;

class ThreadExceptionManager final : public qvIExceptionManager {
  KEL_DECL_ATOMIC_REFCOUNT(ThreadExceptionManager)

 public:
  ThreadExceptionManager(ExceptionService* service, DWORD thread) : m_service(service), m_thread(thread) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIExceptionManager>(this));
  }
  KEL_METHOD SetCurrentException(qvIException* exception) override;
  KEL_METHOD GetCurrentException(qvIException** out) override;
  KEL_METHOD GetExceptionForCode(qvresult code, qvIException* defaultException, qvIException** out) override;

  // The current exception with a new reference, or null.
  qvIException* Current() {
    if (m_current) m_current->AddRef();
    return m_current;
  }

  // Guarded by the process-wide lock; the service is null once it is gone
  // or the manager has left the list.
  ExceptionService* m_service;
  DWORD m_thread;
  ThreadExceptionManager* m_next = nullptr;

 private:
  ~ThreadExceptionManager() {
    if (m_current) m_current->Release();
  }

  qvIException* m_current = nullptr;  // the owning thread's alone
};

// Process-wide state; allocated once and never freed, since thread-exit
// callbacks may run after every service (and static destructors) are gone.
struct ProcessState {
  std::mutex lock;
  bool haveIndex = false;
  uint32 index = 0;
  ThreadExceptionManager* managers = nullptr;
};

ProcessState& State() {
  static ProcessState* const state = new ProcessState;
  return *state;
}

// Unlinks `manager` when it is listed for the calling thread; call under the
// lock. True when it was.
bool UnlinkForThisThread(ThreadExceptionManager* manager) {
  DWORD me = GetCurrentThreadId();
  for (ThreadExceptionManager** link = &State().managers; *link; link = &(*link)->m_next) {
    if (*link == manager && manager->m_thread == me) {
      *link = manager->m_next;
      manager->m_next = nullptr;
      manager->m_service = nullptr;
      return true;
    }
  }
  return false;
}

// The slot's destructor, run as a thread ends (or its slot is replaced).
void __cdecl ReleaseThreadManager(void* value) {
  auto* manager = static_cast<ThreadExceptionManager*>(value);
  bool listed;
  {
    std::lock_guard<std::mutex> hold(State().lock);
    listed = UnlinkForThisThread(manager);
  }
  if (listed) manager->Release();
}

bool SlotIndex(uint32* index) {
  ProcessState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.haveIndex) state.haveIndex = KEL_TSSCreate(&state.index, ReleaseThreadManager) == 0;
  *index = state.index;
  return state.haveIndex;
}

class ExceptionService final : public qvIExceptionService, public qvIObserver {
 public:
  KEL_METHOD_(uint32) AddRef() override { return static_cast<uint32>(KEL_AtomicIncrement(&m_refCount)); }
  // The last release takes the service apart under the process-wide lock,
  // unless a manager took a new reference meanwhile (under that lock).
  KEL_METHOD_(uint32) Release() override {
    int32 count = KEL_AtomicDecrement(&m_refCount);
    if (count != 0) return static_cast<uint32>(count);
    Remains remains;
    {
      std::lock_guard<std::mutex> hold(State().lock);
      if (KEL_AtomicAdd(&m_refCount, 0) != 0) return 0;
      m_refCount = 1;
      remains = TakeApart();
    }
    Finish(remains);
    delete this;
    return 0;
  }

  static ExceptionService* New() { return new (std::nothrow) ExceptionService; }

  // The service ends at "corix-shutdown"; the observer service holds it till then.
  void ObserveShutdown() {
    InterfacePtr<qvIObserverService> observers;
    if (KEL_SUCCEEDED(GetServiceByContractID(KEL_OBSERVER_SERVICE_CONTRACTID, observers.Receive())))
      observers->AddObserver(static_cast<qvIObserver*>(this), kShutdownTopic, false);
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIExceptionService>(this),
                            IfaceAs<qvIExceptionService>(qvIExceptionManager::kIID, this), Iface<qvIObserver>(this));
  }

  KEL_METHOD SetCurrentException(qvIException* exception) override {
    InterfacePtr<qvIExceptionManager> manager;
    qvresult rv = GetThreadExceptionManager(manager.Receive());
    return KEL_FAILED(rv) ? rv : manager->SetCurrentException(exception);
  }
  KEL_METHOD GetCurrentException(qvIException** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    InterfacePtr<qvIExceptionManager> manager;
    qvresult rv = GetThreadExceptionManager(manager.Receive());
    return KEL_FAILED(rv) ? rv : manager->GetCurrentException(out);
  }
  KEL_METHOD GetExceptionForCode(qvresult code, qvIException* defaultException, qvIException** out) override;
  KEL_METHOD GetThreadExceptionManager(qvIExceptionManager** out) override;
  KEL_METHOD AddExceptionProvider(qvIExceptionProvider* provider, uint32 module) override;
  KEL_METHOD RemoveExceptionProvider(qvIExceptionProvider* provider, uint32 module) override;

  KEL_METHOD Observe(qvIBase*, const char* topic, const char16*) override {
    if (topic && std::strcmp(topic, kShutdownTopic) == 0) Shutdown();
    return KEL_OK;
  }

  // True while the service runs; call under the process-wide lock.
  bool Alive() const { return m_alive; }

 private:
  // What a service that has stopped still has to release.
  struct Remains {
    std::vector<qvIBase*> providers;
    ThreadExceptionManager* managers = nullptr;
  };

  ExceptionService() = default;
  ~ExceptionService() = default;

  // The calling thread's listed manager of this service (no new reference),
  // or null; call under the lock.
  ThreadExceptionManager* ListedManager(uint32 index);

  void Shutdown();
  // Marks the service dead and unlists its managers; call under the lock.
  Remains TakeApart();
  // Clears the calling thread's slot and releases what TakeApart took.
  static void Finish(Remains& remains);

  int32 m_refCount = 0;
  bool m_alive = true;
  Hashtable m_providers;  // module -> provider, one reference each
};

// The manager's service with a new reference while it runs, else null.
InterfacePtr<ExceptionService> LiveService(ThreadExceptionManager* manager) {
  std::lock_guard<std::mutex> hold(State().lock);
  ExceptionService* service = manager->m_service;
  return service && service->Alive() ? InterfacePtr<ExceptionService>(service) : InterfacePtr<ExceptionService>();
}

qvresult ThreadExceptionManager::SetCurrentException(qvIException* exception) {
  if (!LiveService(this)) return KEL_E_NOT_INITIALIZED;
  if (exception) exception->AddRef();
  qvIException* earlier = m_current;
  m_current = exception;
  if (earlier) earlier->Release();
  return KEL_OK;
}

qvresult ThreadExceptionManager::GetCurrentException(qvIException** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!LiveService(this)) return KEL_E_NOT_INITIALIZED;
  *out = Current();
  return KEL_OK;
}

qvresult ThreadExceptionManager::GetExceptionForCode(qvresult code, qvIException* defaultException,
                                                     qvIException** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  InterfacePtr<ExceptionService> service = LiveService(this);
  if (!service) return KEL_E_NOT_INITIALIZED;
  return service->GetExceptionForCode(code, defaultException, out);
}

ThreadExceptionManager* ExceptionService::ListedManager(uint32 index) {
  auto* slot = static_cast<ThreadExceptionManager*>(KEL_TSSGet(index));
  DWORD me = GetCurrentThreadId();
  for (ThreadExceptionManager* m = State().managers; m; m = m->m_next) {
    if (m == slot) return m->m_thread == me && m->m_service == this ? m : nullptr;
  }
  return nullptr;
}

qvresult ExceptionService::GetThreadExceptionManager(qvIExceptionManager** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  uint32 index;
  if (!SlotIndex(&index)) return KEL_E_FAIL;
  ProcessState& state = State();
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (!m_alive) return KEL_E_NOT_INITIALIZED;
    if (ThreadExceptionManager* listed = ListedManager(index)) {
      listed->AddRef();
      *out = listed;
      return KEL_OK;
    }
  }

  auto* manager = new (std::nothrow) ThreadExceptionManager(this, GetCurrentThreadId());
  if (!manager) return KEL_E_OUTOFMEMORY;
  manager->AddRef();  // the list's
  // Stored before it is listed: replacing a stale slot runs the destructor,
  // which must not find the new manager (its address may be the stale one).
  if (KEL_TSSSet(index, manager) != 0) {
    manager->Release();
    return KEL_E_OUTOFMEMORY;
  }
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (m_alive) {
      manager->m_next = state.managers;
      state.managers = manager;
      manager->AddRef();
      *out = manager;
      return KEL_OK;
    }
  }
  manager->m_service = nullptr;
  manager->Release();
  return KEL_E_NOT_INITIALIZED;
}

qvresult ExceptionService::GetExceptionForCode(qvresult code, qvIException* defaultException,
                                               qvIException** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  uint32 index;
  bool haveIndex = SlotIndex(&index);
  InterfacePtr<qvIException> current;
  InterfacePtr<qvIExceptionProvider> provider;
  const uint32 module = ((static_cast<uint32>(code) >> 16) - 0x45) & 0x1FFF;
  {
    std::lock_guard<std::mutex> hold(State().lock);
    if (!m_alive) return KEL_E_NOT_INITIALIZED;
    if (haveIndex) {
      if (ThreadExceptionManager* listed = ListedManager(index)) current = InterfacePtr<qvIException>::Adopt(listed->Current());
    }
    IntegerKey key(module);
    provider = InterfacePtr<qvIExceptionProvider>(static_cast<qvIExceptionProvider*>(m_providers.Get(&key)));
  }
  qvresult currentCode;
  if (current && KEL_SUCCEEDED(current->GetResult(&currentCode)) && currentCode == code) {
    *out = current.Detach();
    return KEL_OK;
  }
  if (provider) return provider->GetException(code, defaultException, out);
  if (defaultException) defaultException->AddRef();
  *out = defaultException;
  return KEL_OK;
}

qvresult ExceptionService::AddExceptionProvider(qvIExceptionProvider* provider, uint32 module) {
  if (!provider) return KEL_E_INVALIDARG;
  qvIExceptionProvider* earlier;
  {
    std::lock_guard<std::mutex> hold(State().lock);
    if (!m_alive) return KEL_E_NOT_INITIALIZED;
    IntegerKey key(module);
    provider->AddRef();
    earlier = static_cast<qvIExceptionProvider*>(m_providers.Put(&key, provider));
    if (m_providers.Get(&key) != provider) {
      provider->Release();
      return KEL_E_OUTOFMEMORY;
    }
  }
  if (earlier) earlier->Release();
  return KEL_OK;
}

qvresult ExceptionService::RemoveExceptionProvider(qvIExceptionProvider*, uint32 module) {
  qvIExceptionProvider* removed;
  {
    std::lock_guard<std::mutex> hold(State().lock);
    if (!m_alive) return KEL_E_NOT_INITIALIZED;
    IntegerKey key(module);
    removed = static_cast<qvIExceptionProvider*>(m_providers.Remove(&key));
  }
  if (!removed) return KEL_E_UNEXPECTED;
  removed->Release();
  return KEL_OK;
}

void ExceptionService::Shutdown() {
  Remains remains;
  {
    std::lock_guard<std::mutex> hold(State().lock);
    if (!m_alive) return;
    remains = TakeApart();
  }
  Finish(remains);
}

ExceptionService::Remains ExceptionService::TakeApart() {
  Remains remains;
  if (!m_alive) return remains;
  m_alive = false;
  for (ThreadExceptionManager** link = &State().managers; *link;) {
    ThreadExceptionManager* m = *link;
    if (m->m_service != this) {
      link = &m->m_next;
      continue;
    }
    *link = m->m_next;
    m->m_service = nullptr;
    m->m_next = remains.managers;
    remains.managers = m;
  }
  m_providers.Enumerate(
      [](const HashKey*, void* value, void* closure) {
        auto* providers = static_cast<std::vector<qvIBase*>*>(closure);
        try {
          providers->push_back(static_cast<qvIBase*>(value));
          return int32(2);  // taken: remove the entry
        } catch (const std::bad_alloc&) {
          return int32(0);  // the rest stay with the table until it goes
        }
      },
      &remains.providers);
  return remains;
}

void ExceptionService::Finish(Remains& remains) {
  // The calling thread's slot goes first, while its manager still lives; the
  // slot's destructor finds it unlisted and leaves it alone.
  uint32 index;
  if (SlotIndex(&index)) {
    auto* slot = static_cast<ThreadExceptionManager*>(KEL_TSSGet(index));
    for (ThreadExceptionManager* m = remains.managers; m; m = m->m_next) {
      if (m == slot) {
        KEL_TSSSet(index, nullptr);
        break;
      }
    }
  }
  for (qvIBase* provider : remains.providers) provider->Release();
  remains.providers.clear();
  while (remains.managers) {
    ThreadExceptionManager* next = remains.managers->m_next;
    remains.managers->m_next = nullptr;
    remains.managers->Release();
    remains.managers = next;
  }
}

}  // namespace

qvresult __cdecl ExceptionServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  ExceptionService* made = nullptr;
  qvresult rv = ConstructComponentWith(
      [&made] {
        made = ExceptionService::New();
        return made;
      },
      outer, iid, out);
  // Only a service that was handed out observes the shutdown.
  if (KEL_SUCCEEDED(rv)) made->ObserveShutdown();
  return rv;
}

}  // namespace kelcore
