// The entry of net.dll: the component table of the node and its two
// account records, handed to the framework's generic module.
#include "account_records.h"
#include "kelhelpers/errors.h"
#include "node.h"

namespace {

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

qvComponentInfo Row(const char* description, const CLSID& cid, const char* contractId, qvConstructorProc constructor) {
  qvComponentInfo info = {};
  info.m_description = description;
  info.m_cid = reinterpret_cast<const qvID&>(cid);
  info.m_contractId = contractId;
  info.m_constructor = constructor;
  info.m_registerSelf = NoRegistration;
  info.m_unregisterSelf = NoUnregistration;
  info.m_factoryDestructor = NoFactoryDestructor;
  info.m_getInterfaces = NoInterfaceList;
  info.m_getLanguageHelper = NoLanguageHelper;
  return info;
}

const qvComponentInfo kComponents[] = {
    Row("Node", net::CLSID_Node, net::kNodeContractId, net::ConstructObject<net::Node>),
    Row("NodeAccountInfo", net::CLSID_NodeAccountInfo, net::kNodeAccountInfoContractId,
        net::ConstructObject<net::NodeAccountInfo>),
    Row("NodeAccountCheckInfo", net::CLSID_NodeAccountCheckInfo, net::kNodeAccountCheckInfoContractId,
        net::ConstructObject<net::NodeAccountCheckInfo>),
};

}  // namespace

extern "C" qvresult __cdecl KEL_Module(qvIComponentManager*, qvIFile*, qvIModule** out) {
  try {
    qvModuleInfo info = {};
    info.m_version = 0x15000;
    info.m_name = "Tovemo Node Module";
    info.m_components = kComponents;
    info.m_count = sizeof(kComponents) / sizeof(kComponents[0]);
    info.m_reserved = 0;
    return KEL_NewModule(&info, out);
  } catch (...) {
    return KEL::ResultFromException();
  }
}
