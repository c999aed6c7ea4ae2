#include "aux_module.h"

#include <memory>

#include "component_table.h"
#include "kelhelpers/caught_failure.h"
#include "kelhelpers/errors.h"
#include "root_path.h"

AuxModule* g_auxModule = nullptr;

namespace {

// The per-class hooks of every record: kelaux's classes need none of them.
qvresult __cdecl NoRegistration(qvIComponentManager*, qvIFile*, const char*, const char*,
                                const qvComponentInfo*) {
  return KEL_OK;
}
qvresult __cdecl NoUnregistration(qvIComponentManager*, qvIFile*, const char*, const qvComponentInfo*) {
  return KEL_OK;
}
void __cdecl NoFactoryDestructor() {}
qvresult __cdecl NoInterfaceList(uint32* count, qvID*** array) {
  if (count) *count = 0;
  if (array) *array = nullptr;
  return KEL_OK;
}
qvresult __cdecl NoLanguageHelper(uint32, qvIBase** out) {
  if (out) *out = nullptr;
  return KEL_OK;
}

}  // namespace

AuxModule::AuxModule() {
  m_components.reserve(kComponentRowCount);
  for (uint32 i = 0; i < kComponentRowCount; ++i) {
    const ComponentRow& row = kComponentRows[i];
    qvComponentInfo info = {};
    info.m_description = row.m_description;
    info.m_cid = row.m_cid;
    info.m_contractId = row.m_contractId;
    info.m_constructor = row.m_constructor;
    info.m_registerSelf = NoRegistration;
    info.m_unregisterSelf = NoUnregistration;
    info.m_factoryDestructor = NoFactoryDestructor;
    info.m_getInterfaces = NoInterfaceList;
    info.m_getLanguageHelper = NoLanguageHelper;
    m_components.push_back(info);
  }
}

void AuxModule::OnLoad(qvIModule*) { kelaux::CreateSharedRootPath(); }

void AuxModule::OnUnload(qvIModule*) { kelaux::ReleaseSharedRootPath(); }

qvresult __cdecl AuxModuleConstructor(qvIModule* module) {
  if (!g_auxModule) return KEL_E_FAIL;
  try {
    g_auxModule->Load(module);
  } catch (...) {
    return KEL::ResultFromException();
  }
  return KEL_OK;
}

void __cdecl AuxModuleDestructor(qvIModule* module) {
  if (!g_auxModule) return;
  try {
    g_auxModule->Unload(module);
  } catch (...) {
    KEL::LogCaughtFailure("kelaux", "unloading the module");
  }
  delete g_auxModule;
  g_auxModule = nullptr;
}

extern "C" qvresult __cdecl KEL_Module(qvIComponentManager*, qvIFile*, qvIModule** out) {
  try {
    std::unique_ptr<AuxModule> module(new AuxModule);
    g_auxModule = module.get();
    qvModuleInfo info = {};
    info.m_version = 0x15000;
    info.m_name = "KEL Aux Module";
    info.m_components = g_auxModule->Components();
    info.m_count = g_auxModule->Count();
    info.m_constructor = AuxModuleConstructor;
    info.m_destructor = AuxModuleDestructor;
    info.m_reserved = 0;
    qvresult rv = KEL_NewModule(&info, out);
    if (KEL_FAILED(rv)) {
      g_auxModule = nullptr;
      return rv;
    }
    module.release();
    return rv;
  } catch (...) {
    g_auxModule = nullptr;
    return KEL::ResultFromException();
  }
}
