// The component manager's life: creation, initialisation, freeing services,
// shutdown and destruction, and the interfaces it answers.
#include <new>

#include "components/component_manager.h"
#include "components/framework_links.h"
#include "kel/file.h"
#include "runtime/monitor_hold.h"
#include "components/native_module_loader.h"
#include "runtime/object_support.h"
#include "runtime/shutting_down.h"
#include "components/static_module_loader.h"
#include "strings/string_types.h"
#include "runtime/weak_reference_proxy.h"

namespace kelcore {

namespace {
// Made by the first Init in the process and then kept, so later managers log through the same
// module.
KEL_LogModule* g_log = nullptr;

// A path that cannot be read counts as length 0, the same as an empty one.
uint32 NativePathLength(qvIFile* file) {
  String path;
  if (KEL_FAILED(file->GetNativePath(path.Ptr()))) return 0;
  return path.Length();
}
}  // namespace

qvresult ComponentManager::Create(ComponentManager** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  ComponentManager* manager = new (std::nothrow) ComponentManager;
  if (!manager) return KEL_E_OUTOFMEMORY;
  // This reference passes to the caller on success. If the monitor cannot be made, Release gives
  // it back and deletes the object, so the destructor has to cope with a null m_monitor.
  manager->AddRef();
  manager->m_monitor = KEL_MonitorCreate();
  if (!manager->m_monitor) {
    manager->Release();
    return KEL_E_OUTOFMEMORY;
  }
  *out = manager;
  return KEL_OK;
}

ComponentManager::~ComponentManager() {
  // Shutdown enters the monitor, so it has to run before the monitor is destroyed. It leaves the
  // runtime directory and the registry file in place, which is why they are released here.
  if (m_state == kRunning && m_ready) Shutdown();
  if (m_runtimeComponentsDir) m_runtimeComponentsDir->Release();
  if (m_registryFile) m_registryFile->Release();
  if (m_monitor) KEL_MonitorDestroy(m_monitor);
}

// Undoes a Build that stopped at some step, so members may still be null. The caller must not hold
// the monitor: it is re-entrant, and an outer hold would keep it locked during the releases. The
// state ends at kShutDown, so a manager whose Init failed cannot be initialised again.
void ComponentManager::Dismantle() {
  MonitorHold hold(m_monitor);
  m_state = kShuttingDown;
  FinishFileRecords();
  FinishTables();
  hold.Leave();
  ReleasePending();
  hold.Enter();
  // Factory entries and contract-ID texts live in the arena, so the tables must be finished before
  // it is emptied.
  m_arena.FreeAll();
  ReleaseTypeTable();
  qvIFile* files[] = {m_componentsDir, m_runtimeComponentsDir, m_registryFile};
  qvIModuleLoader* loaders[] = {m_nativeLoader, m_staticLoader};
  m_componentsDir = m_runtimeComponentsDir = m_registryFile = nullptr;
  m_nativeLoader = m_staticLoader = nullptr;
  hold.Leave();
  for (qvIFile* file : files)
    if (file) file->Release();
  // The static loader holds the manager: releasing it breaks that cycle.
  for (qvIModuleLoader* loader : loaders)
    if (loader) loader->Release();
  hold.Enter();
  m_state = kShutDown;
}

qvresult ComponentManager::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvIComponentManager>(this), Iface<qvIServiceManager>(this),
                          Iface<qvIComponentRegistrar>(this), Iface<qvIWeakRefSource>(this),
                          Iface<qvIInterfaceLookup>(this), Iface<qvIComponentFileRecords>(this),
                          Iface<qvILegacyServiceManager>(this), Iface<qvILegacyComponentManager>(this));
}

uint32 ComponentManager::AddRef() { return static_cast<uint32>(KEL_AtomicIncrement(&m_refCount)); }

uint32 ComponentManager::Release() {
  int32 count = KEL_AtomicDecrement(&m_refCount);
  if (count == 0) {
    // The proxy is unhooked while the count is still zero, so it can no
    // longer hand out a reference; then releases from inside the
    // destructor cannot bring the count back to zero.
    WeakReferenceProxy::Detach(&m_proxy);
    m_refCount = 1;
    delete this;
  }
  // Returns the local count because the object may be gone by now.
  return static_cast<uint32>(count);
}

qvresult ComponentManager::GetWeakReference(qvIWeakRef** out) {
  return WeakReferenceProxy::Get(&m_proxy, Self(), &m_refCount, out);
}

qvresult ComponentManager::GetInterface(const qvID& iid, void** out) { return QueryInterface(iid, out); }

// Called with the monitor held. The state is tested first because m_ready stays true after
// Shutdown: a manager that was shut down answers KEL_E_UNEXPECTED, one still waiting for Init
// answers KEL_E_NOT_INITIALIZED.
qvresult ComponentManager::Usable() const {
  if (m_state != kRunning) return KEL_E_UNEXPECTED;
  return m_ready ? KEL_OK : KEL_E_NOT_INITIALIZED;
}

int32 ComponentManager::GetState() {
  MonitorHold hold(m_monitor);
  return m_state;
}

// The monitor is held through Build, so other threads wait for the outcome, while a callback on
// this thread gets KEL_E_NOT_INITIALIZED from Usable until m_ready is set.
qvresult ComponentManager::Init(const qvStaticModule* modules, uint32 count) {
  MonitorHold hold(m_monitor);
  if (m_state != kRunning) return KEL_E_FAIL;
  if (m_ready) return KEL_E_ALREADY_INITIALIZED;
  if (!g_log) g_log = KEL_LogCreateModule("qvComponentManager");
  qvresult rv = Build(modules, count);
  if (KEL_FAILED(rv)) {
    hold.Leave();
    Dismantle();
    return rv;
  }
  m_ready = true;
  return KEL_OK;
}

// A failing step returns without cleaning up; what earlier steps stored in members is released by
// Dismantle, which Init calls.
qvresult ComponentManager::Build(const qvStaticModule* modules, uint32 count) {
  if (!CreateTables() || !CreateFileRecords()) return KEL_E_OUTOFMEMORY;

  m_nativeLoader = NativeModuleLoader::Create();
  if (!m_nativeLoader) return KEL_E_OUTOFMEMORY;
  qvresult rv = m_nativeLoader->Init(Self(), nullptr);
  if (KEL_FAILED(rv)) return rv;

  if (!CreateTypeTable()) return KEL_E_OUTOFMEMORY;

  StaticModuleLoader* staticLoader = nullptr;
  rv = StaticModuleLoader::Create(modules, count, &staticLoader);
  if (KEL_FAILED(rv)) return rv;
  // The reference from Create belongs to m_staticLoader and the one added below to the type
  // table's row. Both are in place before Init can fail.
  m_staticLoader = staticLoader;
  m_types[1].m_loader = m_staticLoader;
  m_staticLoader->AddRef();
  rv = m_staticLoader->Init(Self(), nullptr);
  if (KEL_FAILED(rv)) return rv;

  if (KEL_FAILED(GetDirectoryFile("ComsD", &m_componentsDir)) || !m_componentsDir) {
    m_componentsDir = nullptr;
    return KEL_E_OUTOFMEMORY;
  }
  m_componentsPathLength = NativePathLength(m_componentsDir);
  // Optional, unlike the components directory and the registry file: without it Build goes on with
  // a null pointer.
  if (KEL_SUCCEEDED(GetDirectoryFile("VytComsD", &m_runtimeComponentsDir)) && m_runtimeComponentsDir)
    m_runtimeComponentsPathLength = NativePathLength(m_runtimeComponentsDir);
  else
    m_runtimeComponentsDir = nullptr;
  if (KEL_FAILED(GetDirectoryFile("ComRegF", &m_registryFile)) || !m_registryFile) {
    m_registryFile = nullptr;
    return KEL_E_FAIL;
  }
  return KEL_OK;
}

// The entry's reference moves to the pending queue and m_service is cleared. An entry found in
// both tables is therefore queued once: this pass takes the service, and the class-ID pass then
// sees null.
uint32 ComponentManager::CollectContractIDService(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  FactoryEntry* entry = reinterpret_cast<ContractIDTableEntry*>(hdr)->m_entry;
  if (entry && entry->m_service) {
    static_cast<ComponentManager*>(arg)->ReleaseLater(entry->m_service);
    entry->m_service = nullptr;
  }
  return qvHashNext;
}

uint32 ComponentManager::CollectCIDService(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  FactoryEntry* entry = reinterpret_cast<CIDTableEntry*>(hdr)->m_entry;
  if (entry && entry->m_service) {
    static_cast<ComponentManager*>(arg)->ReleaseLater(entry->m_service);
    entry->m_service = nullptr;
  }
  return qvHashNext;
}

// Works only once the process is shutting down, when ServiceFor refuses requests and so cannot
// fill the entries again. The entries and their factories stay until Shutdown.
qvresult ComponentManager::FreeServices() {
  if (!IsShuttingDown()) return KEL_E_FAIL;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  // Contract-ID entries first, then class-ID entries. The objects are
  // released after the monitor is left: their destructors may call back.
  qvHashTableEnumerate(&m_contractTable, &ComponentManager::CollectContractIDService, this);
  qvHashTableEnumerate(&m_cidTable, &ComponentManager::CollectCIDService, this);
  hold.Leave();
  ReleasePending();
  return KEL_OK;
}

qvresult ComponentManager::Shutdown() {
  MonitorHold hold(m_monitor);
  if (m_state != kRunning || !m_ready) return KEL_E_FAIL;
  // Changing the state first makes Usable refuse calls that arrive while the monitor is left
  // below, and makes a second Shutdown return KEL_E_FAIL.
  m_state = kShuttingDown;
  FinishFileRecords();
  FinishTables();
  hold.Leave();
  ReleasePending();

  // Loaders drop their modules: the other types first, then the native one.
  for (uint32 row = 1;; ++row) {
    // With m_typeCount at 3, rows 1 and 2 are unloaded and row 3 ends the loop. The extra
    // reference keeps a loader alive while UnloadAll runs outside the monitor.
    hold.Enter();
    qvIModuleLoader* loader = row < m_typeCount ? m_types[row].m_loader : nullptr;
    const bool more = row < m_typeCount;
    if (loader) loader->AddRef();
    hold.Leave();
    if (!more) break;
    if (loader) {
      loader->UnloadAll(KEL_LOADER_WHEN_SHUTDOWN);
      loader->Release();
    }
  }
  if (m_nativeLoader) m_nativeLoader->UnloadAll(KEL_LOADER_WHEN_SHUTDOWN);

  hold.Enter();
  m_arena.FreeAll();
  qvIFile* componentsDir = m_componentsDir;
  m_componentsDir = nullptr;
  ReleaseTypeTable();
  qvIModuleLoader* native = m_nativeLoader;
  qvIModuleLoader* staticLoader = m_staticLoader;
  m_nativeLoader = m_staticLoader = nullptr;
  hold.Leave();
  if (componentsDir) componentsDir->Release();
  if (native) native->Release();
  if (staticLoader) staticLoader->Release();

  hold.Enter();
  m_state = kShutDown;
  return KEL_OK;
}

}  // namespace kelcore
