/*
 * Expands the short rows of a module's table into the full records the generic module takes. The
 * hooks a row has no say in get shared stubs that succeed without doing any work.
 */
#include "kelhelpers/component_table.h"

namespace KEL {

namespace {

qvresult __cdecl NoRegistration(qvIComponentManager*, qvIFile*, const char*, const char*, const qvComponentInfo*) {
  return KEL_OK;
}
qvresult __cdecl NoUnregistration(qvIComponentManager*, qvIFile*, const char*, const qvComponentInfo*) {
  return KEL_OK;
}
void __cdecl NoFactoryDestructor() {}
// Reports an empty list, count 0 and a null array; either out pointer may be null.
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

std::vector<qvComponentInfo> ComponentInfos(const ComponentRow* rows, uint32 count) {
  std::vector<qvComponentInfo> infos;
  infos.reserve(count);
  for (uint32 i = 0; i < count; ++i) {
    // Zeroed first, so a field not set below holds null or 0 rather than garbage.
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
    infos.push_back(info);
  }
  return infos;
}

}  // namespace KEL
