#include "engines/module.h"

#include <vector>

#include "kelhelpers/errors.h"

namespace engines {
namespace {

// The records handed to the generic module; one set per engine library,
// made on the loading thread and kept until the library goes.
std::vector<qvComponentInfo>* g_components = nullptr;

qvresult __cdecl NoRegistration(qvIComponentManager*, qvIFile*, const char*, const char*, const qvComponentInfo*) {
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

qvresult NewEngineModule(const char* name, const ComponentRow* rows, uint32 count, qvIModule** out) {
  try {
    if (!g_components) {
      auto* components = new std::vector<qvComponentInfo>;
      for (uint32 i = 0; i < count; ++i) {
        qvComponentInfo info = {};
        info.m_description = rows[i].m_description;
        info.m_cid = rows[i].m_cid;
        info.m_contractId = rows[i].m_contractId;
        info.m_constructor = rows[i].m_constructor;
        info.m_registerSelf = NoRegistration;
        info.m_unregisterSelf = NoUnregistration;
        info.m_factoryDestructor = NoFactoryDestructor;
        info.m_getInterfaces = NoInterfaceList;
        info.m_getLanguageHelper = NoLanguageHelper;
        components->push_back(info);
      }
      g_components = components;
    }
    qvModuleInfo info = {};
    info.m_version = 0x15000;
    info.m_name = name;
    info.m_components = g_components->data();
    info.m_count = static_cast<uint32>(g_components->size());
    return KEL_NewModule(&info, out);
  } catch (...) {
    return KEL::ResultFromException();
  }
}

}  // namespace engines
