/*
 * Hands the component table to the generic module and ties the life of the shared root path to it.
 * KEL_Module creates the AuxModule and stores it in g_auxModule; the generic module's constructor
 * and destructor callbacks then reach it there, to load it and later to unload and delete it.
 */
#include "aux_module.h"

#include <memory>

#include "component_table.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/component_table.h"
#include "kelhelpers/errors.h"
#include "root_path.h"

AuxModule* g_auxModule = nullptr;

AuxModule::AuxModule() : m_components(KEL::ComponentInfos(kComponentRows, kComponentRowCount)) {}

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

// An exception from Unload is reported, since there is no result to return, and the object is
// deleted all the same.
void __cdecl AuxModuleDestructor(qvIModule* module) {
  if (!g_auxModule) return;
  try {
    g_auxModule->Unload(module);
  } catch (...) {
    KEL::ReportException("kelaux", "unloading the module");
  }
  delete g_auxModule;
  g_auxModule = nullptr;
}

extern "C" qvresult __cdecl KEL_Module(qvIComponentManager*, qvIFile*, qvIModule** out) {
  try {
    // Owned here until KEL_NewModule succeeds; after release(), AuxModuleDestructor deletes it.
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
