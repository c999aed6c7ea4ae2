/*
 * Serves a fixed table of linked-in modules to a component manager, by name for single factories
 * and in table order for registration. Create copies the table into one array; the hash entries,
 * the next links and the deferred nodes all point into it, so it must not move while the loader
 * lives. Init supplies the component manager handed to getters and modules, so it comes before
 * GetFactory and the registration calls. The registration pass runs once and queues the modules
 * that ask to wait; each later deferred pass retries them.
 */
#include "components/static_module_loader.h"

#include <cstring>
#include <new>

#include "kel/components.h"

namespace kelcore {

namespace {
const uint32 kTableCapacity = 1024;

// The stub hash operations find the key by its place in the entry, so m_name must stay where
// qvHashStubEntry has m_key. m_module is untyped because Module is private to the loader.
struct ModuleTableEntry {
  qvHashEntryHdr m_hdr;
  const char* m_name;
  void* m_module;  // StaticModuleLoader::Module
};

const qvHashTableOps kModuleTableOps = {
    qvHashStockAlloc,      qvHashStockFree,     qvHashStubGetKey,    qvHashStockHashString,
    qvHashStubMatchString, qvHashStockMove,     qvHashStockClear,    qvHashStockFinalize,
    nullptr,
};
static_assert(offsetof(ModuleTableEntry, m_name) == offsetof(qvHashStubEntry, m_key),
              "module entries start like stub entries");
}  // namespace

// Only the pointers in the table are copied, so the name strings must outlive the loader. On
// failure *out stays null.
qvresult StaticModuleLoader::Create(const qvStaticModule* modules, uint32 count, StaticModuleLoader** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (count && !modules) return KEL_E_INVALIDARG;
  StaticModuleLoader* loader = new (std::nothrow) StaticModuleLoader;
  if (!loader) return KEL_E_OUTOFMEMORY;
  loader->AddRef();
  // Kept so that the destructor finishes the table only if it was set up.
  loader->m_tableReady =
      qvHashTableInit(&loader->m_table, &kModuleTableOps, loader, sizeof(ModuleTableEntry), kTableCapacity);
  if (!loader->m_tableReady) {
    loader->Release();
    return KEL_E_OUTOFMEMORY;
  }
  if (count) {
    loader->m_modules = new (std::nothrow) Module[count];
    if (!loader->m_modules) {
      loader->Release();
      return KEL_E_OUTOFMEMORY;
    }
  }
  loader->m_count = count;
  for (uint32 i = 0; i < count; ++i) {
    Module& module = loader->m_modules[i];
    // The links follow the array: of three modules, 0 leads to 1, 1 to 2, and 2 to null.
    module = Module{modules[i].m_name, modules[i].m_getModule, nullptr,
                    i + 1 < count ? &loader->m_modules[i + 1] : nullptr};
    // A nameless module gets no hash entry, so GetFactory can't reach it, but it stays in the
    // chain and is still registered.
    if (!module.m_name) continue;
    auto* entry = reinterpret_cast<ModuleTableEntry*>(
        qvHashTableOperate(&loader->m_table, module.m_name, qvHashAdd));
    if (!entry) {
      loader->Release();
      return KEL_E_OUTOFMEMORY;
    }
    // The first module of a name answers for it.
    if (!entry->m_module) {
      entry->m_name = module.m_name;
      entry->m_module = &module;
    }
  }
  *out = loader;
  return KEL_OK;
}

StaticModuleLoader::~StaticModuleLoader() {
  while (m_deferred) {
    Deferred* next = m_deferred->m_next;
    delete m_deferred;
    m_deferred = next;
  }
  // Modules are released while the component manager they were given is still held.
  for (uint32 i = 0; i < m_count; ++i)
    if (m_modules[i].m_module) m_modules[i].m_module->Release();
  delete[] m_modules;
  if (m_tableReady) qvHashTableFinish(&m_table);
  if (m_compMgr) m_compMgr->Release();
}

qvresult StaticModuleLoader::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvIModuleLoader>(this));
}

StaticModuleLoader::Module* StaticModuleLoader::Find(const char* name) {
  if (!name) return nullptr;
  auto* entry = reinterpret_cast<ModuleTableEntry*>(qvHashTableOperate(&m_table, name, qvHashLookup));
  // The entry's liveness, not a null test, tells whether the name was found.
  return qvHashEntryIsLive(&entry->m_hdr) ? static_cast<Module*>(entry->m_module) : nullptr;
}

// Gives the caller a reference of its own to release; the one from the getter stays in the entry
// until the destructor. A failed getter is not remembered, so the next call asks it again.
qvresult StaticModuleLoader::ModuleOf(Module* entry, qvIModule** out) {
  *out = nullptr;
  if (!entry->m_module) {
    if (!entry->m_getModule) return KEL_E_FAIL;
    qvIModule* module = nullptr;
    qvresult rv = entry->m_getModule(m_compMgr, nullptr, &module);
    if (KEL_FAILED(rv)) return rv;
    if (!module) return KEL_E_FAIL;
    entry->m_module = module;
  }
  *out = entry->m_module;
  (*out)->AddRef();
  return KEL_OK;
}

qvresult StaticModuleLoader::GetFactory(const qvID& cid, const char* location, const char*, qvIFactory** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  Module* entry = Find(location);
  if (!entry) return KEL_E_CLASS_NOT_REGISTERED;
  qvIModule* module = nullptr;
  qvresult rv = ModuleOf(entry, &module);
  if (KEL_FAILED(rv)) return rv;
  rv = module->GetClassObject(m_compMgr, cid, qvIFactory::kIID, reinterpret_cast<void**>(out));
  // Drops only the reference from ModuleOf; the entry keeps the module for later requests.
  module->Release();
  return rv;
}

qvresult StaticModuleLoader::Init(qvIComponentManager* compMgr, qvIBase*) {
  // Added before the old one is released, so that passing the same manager again can't drop its
  // last reference.
  if (compMgr) compMgr->AddRef();
  if (m_compMgr) m_compMgr->Release();
  m_compMgr = compMgr;
  return KEL_OK;
}

qvresult StaticModuleLoader::OnRegister(const qvID&, const char*, const char*, const char*, const char*, bool,
                                        bool) {
  return KEL_OK;
}

qvresult StaticModuleLoader::AutoRegisterComponents(int32, qvIFile* directory) {
  // Static modules belong to no directory, so only the call with a null directory registers them,
  // and only once.
  if (directory || m_componentsRegistered) return KEL_OK;
  for (Module* entry = m_count ? m_modules : nullptr; entry; entry = entry->m_next) {
    qvIModule* module = nullptr;
    // A module that can't be obtained is skipped without stopping the rest.
    if (KEL_FAILED(ModuleOf(entry, &module))) continue;
    qvresult rv = module->RegisterSelf(m_compMgr, nullptr, entry->m_name, KEL_STATIC_COMPONENT_TYPE);
    module->Release();
    if (rv == KEL_E_REGISTRATION_DEFERRED) {
      Deferred* node = new (std::nothrow) Deferred{entry, m_deferred};
      if (node) m_deferred = node;
    }
  }
  m_componentsRegistered = true;
  return KEL_OK;
}

qvresult StaticModuleLoader::AutoRegisterComponent(int32, qvIFile*, bool* registered) {
  if (registered) *registered = false;
  return KEL_OK;
}

qvresult StaticModuleLoader::AutoUnregisterComponent(int32, qvIFile*, bool* unregistered) {
  if (unregistered) *unregistered = false;
  return KEL_OK;
}

// Makes one pass over the queue. A module that defers again stays queued; success or any other
// failure removes it. *registered turns true if at least one succeeded.
qvresult StaticModuleLoader::RegisterDeferredComponents(int32, bool* registered) {
  if (!registered) return KEL_E_POINTER;
  *registered = false;
  // Newest first, which is from the last deferred to the first.
  for (Deferred** link = &m_deferred; *link;) {
    // link is the pointer that leads to node, so the head and a middle node are unlinked alike: in
    // C, B, A, if C defers again and B succeeds, C's m_next becomes A.
    Deferred* node = *link;
    qvIModule* module = nullptr;
    qvresult rv = ModuleOf(node->m_module, &module);
    if (KEL_SUCCEEDED(rv)) {
      rv = module->RegisterSelf(m_compMgr, nullptr, node->m_module->m_name, KEL_STATIC_COMPONENT_TYPE);
      module->Release();
    }
    if (rv == KEL_E_REGISTRATION_DEFERRED) {
      link = &node->m_next;
      continue;
    }
    if (KEL_SUCCEEDED(rv)) *registered = true;
    *link = node->m_next;
    delete node;
  }
  return KEL_OK;
}

// Modules stay loaded until the loader itself is destroyed.
qvresult StaticModuleLoader::UnloadAll(int32) { return KEL_OK; }

}  // namespace kelcore
