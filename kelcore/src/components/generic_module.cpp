/*
 * Turns a static table of component records into a module that hands out factories. RegisterSelf
 * only tells the registrar where the components live; the module's constructor hook waits until
 * the first GetClassObject, which runs Initialize before it searches the table. Initialize also
 * makes the factories that must exist early, and the destructor releases the ones kept here before
 * it calls the module's destructor hook.
 */
#include "components/generic_module.h"

#include <new>

namespace kelcore {

GenericModule::GenericModule(const qvModuleInfo& info)
    : m_name(info.m_name),
      m_count(info.m_count),
      m_components(info.m_components),
      m_constructor(info.m_constructor),
      m_destructor(info.m_destructor),
      m_lock(KEL_MonitorCreate()) {}

GenericModule::~GenericModule() {
  while (m_factories) {
    FactoryNode* node = m_factories;
    m_factories = node->next;
    node->factory->Release();
    delete node;
  }
  // Set only by a successful Initialize, so a module that was merely registered, or never used,
  // does not get its destructor hook called.
  if (m_initialized) {
    m_initialized = false;
    if (m_destructor) m_destructor(this);
  }
  if (m_lock) KEL_MonitorDestroy(m_lock);
}

qvresult GenericModule::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvIModule>(this));
}

// The monitor is held throughout, even across the hooks, so a second thread waits for the outcome.
// After a failure m_initialized stays false and the next call tries again.
qvresult GenericModule::Initialize(qvIComponentManager* compMgr) {
  KEL_MonitorEnter(m_lock);
  // A call made from inside our own initialisation (same thread) goes on
  // with what is registered so far.
  if (m_initialized || m_initializing) {
    KEL_MonitorExit(m_lock);
    return KEL_OK;
  }
  m_initializing = true;
  qvresult rv = KEL_OK;
  qvIComponentRegistrar* registrar = nullptr;
  if (m_constructor) rv = m_constructor(this);
  if (KEL_SUCCEEDED(rv)) {
    rv = compMgr ? compMgr->QueryInterface(qvIComponentRegistrar::kIID, reinterpret_cast<void**>(&registrar))
                 : KEL_E_POINTER;
  }
  for (uint32 i = 0; KEL_SUCCEEDED(rv) && i < m_count; ++i) {
    const qvComponentInfo& info = m_components[i];
    // An entry with a constructor and no eager flag is skipped, as GetClassObject makes its
    // factory on demand. An eager one is registered now. One without a constructor still gets a
    // factory, kept in m_factories so that its class info stays alive.
    if (info.m_constructor && !(info.m_flags & KEL_COMPONENT_EAGER_FACTORY)) continue;
    qvIGenericFactory* factory = nullptr;
    rv = KEL_NewFactory(&factory, &info);
    if (KEL_FAILED(rv)) break;
    if (info.m_constructor) {
      rv = registrar->RegisterFactory(info.m_cid, info.m_description, info.m_contractId, factory);
    } else {
      auto* node = new (std::nothrow) FactoryNode{factory, m_factories};
      if (node) {
        // The list needs its own reference, because the one from KEL_NewFactory is dropped at the
        // end of the pass.
        factory->AddRef();
        m_factories = node;
      } else {
        rv = KEL_E_OUTOFMEMORY;
      }
    }
    factory->Release();
  }
  if (KEL_SUCCEEDED(rv)) m_initialized = true;
  if (registrar) registrar->Release();
  m_initializing = false;
  KEL_MonitorExit(m_lock);
  return rv;
}

qvresult GenericModule::GetClassObject(qvIComponentManager* compMgr, const qvID& cid, const qvID& iid,
                                       void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  qvresult rv = Initialize(compMgr);
  if (KEL_FAILED(rv)) return rv;
  // The first entry with a matching ID wins. The factory is new on each call, and the reference
  // left after Release is the one QueryInterface gave the caller; if the query fails, Release
  // destroys it.
  for (uint32 i = 0; i < m_count; ++i) {
    if (m_components[i].m_cid != cid) continue;
    qvIGenericFactory* factory = nullptr;
    rv = KEL_NewFactory(&factory, &m_components[i]);
    if (KEL_FAILED(rv)) return rv;
    rv = factory->QueryInterface(iid, out);
    factory->Release();
    return rv;
  }
  return KEL_E_CLASS_NOT_REGISTERED;
}

qvresult GenericModule::RegisterSelf(qvIComponentManager* compMgr, qvIFile* location, const char* loaderText,
                                     const char* type) {
  // Stops at the first failure and leaves earlier entries registered. The registrar is needed only
  // for entries with a constructor, so a null compMgr is an error only there.
  qvresult rv = KEL_OK;
  for (uint32 i = 0; i < m_count; ++i) {
    const qvComponentInfo& info = m_components[i];
    if (info.m_constructor) {
      qvIComponentRegistrar* registrar = nullptr;
      rv = compMgr ? compMgr->QueryInterface(qvIComponentRegistrar::kIID, reinterpret_cast<void**>(&registrar))
                   : KEL_E_POINTER;
      if (KEL_FAILED(rv)) return rv;
      rv = registrar->RegisterFactoryLocation(info.m_cid, info.m_description, info.m_contractId, location,
                                              loaderText, type);
      registrar->Release();
      if (KEL_FAILED(rv)) return rv;
    }
    if (info.m_registerSelf) {
      rv = info.m_registerSelf(compMgr, location, loaderText, type, &info);
      if (KEL_FAILED(rv)) return rv;
    }
  }
  return rv;
}

qvresult GenericModule::UnregisterSelf(qvIComponentManager* compMgr, qvIFile* location,
                                       const char* loaderText) {
  // Works as far as it can: hook and registrar results are ignored, and without a registrar the
  // hooks still run.
  qvIComponentRegistrar* registrar = nullptr;
  if (compMgr) compMgr->QueryInterface(qvIComponentRegistrar::kIID, reinterpret_cast<void**>(&registrar));
  for (uint32 i = 0; i < m_count; ++i) {
    const qvComponentInfo& info = m_components[i];
    if (info.m_unregisterSelf) info.m_unregisterSelf(compMgr, location, loaderText, &info);
    if (registrar) registrar->UnregisterFactoryLocation(info.m_cid, location);
  }
  if (registrar) registrar->Release();
  return KEL_OK;
}

// Refuses in every case, so NativeModuleLoader will not reload a changed library whose generic
// module is already loaded.
qvresult GenericModule::CanUnload(qvIComponentManager*, bool* out) {
  if (!out) return KEL_E_POINTER;
  *out = false;
  return KEL_E_FAIL;
}

}  // namespace kelcore

KEL_API(qvresult) KEL_NewModule(const qvModuleInfo* info, qvIModule** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!info) return KEL_E_INVALIDARG;
  auto* module = new (std::nothrow) kelcore::GenericModule(*info);
  if (!module) return KEL_E_OUTOFMEMORY;
  module->AddRef();
  // The constructor cannot report a failed monitor, so it is checked here. Release then runs the
  // destructor, which accepts a null m_lock.
  if (!module->Valid()) {
    module->Release();
    return KEL_E_OUTOFMEMORY;
  }
  *out = module;
  return KEL_OK;
}
