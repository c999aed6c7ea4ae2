// The component framework's public interfaces: factories, modules, the
// component manager's three main views, and the exports that hand them out.
// Every method uses COM's calling convention and slot order.
#pragma once

#include "kel/ibase.h"

struct qvIFile;
struct qvIEnumerator;
struct qvIComponentManager;
struct qvComponentInfo;

// A class factory; same ID and slots as COM's.
struct qvIFactory : qvIBase {
  KEL_INTERFACE_ID(0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  KEL_METHOD CreateInstance(qvIBase* outer, const qvID& iid, void** out) = 0;
  KEL_METHOD LockFactory(bool lock) = 0;
};

// Description of a class for code that inspects it.
struct qvIClassInfo : qvIBase {
  KEL_INTERFACE_ID(0x986C11D0, 0xF340, 0x11D4, 0x90, 0x75, 0x00, 0x10, 0xA4, 0xE7, 0x3D, 0x9A);
  KEL_METHOD GetInterfaces(uint32* count, qvID*** array) = 0;
  KEL_METHOD GetLanguageHelper(uint32 language, qvIBase** out) = 0;
  KEL_METHOD GetContractID(char** out) = 0;
  KEL_METHOD GetClassDescription(char** out) = 0;
  KEL_METHOD GetClassID(qvID** out) = 0;
  KEL_METHOD GetLanguage(uint32* out) = 0;
  KEL_METHOD GetFlags(uint32* out) = 0;
  KEL_METHOD CopyClassId(qvID* out) = 0;
};

// A factory driven by a qvComponentInfo record.
struct qvIGenericFactory : qvIFactory {
  KEL_INTERFACE_ID(0x3BC97F00, 0xCCDF, 0x11D2, 0xBA, 0xB8, 0xB5, 0x48, 0x65, 0x44, 0x61, 0xFC);
  KEL_METHOD SetComponentInfo(qvComponentInfo* info) = 0;
  KEL_METHOD GetComponentInfo(qvComponentInfo** out) = 0;
};

// A component module's entry object.
struct qvIModule : qvIBase {
  KEL_INTERFACE_ID(0x7392D032, 0x5371, 0x11D3, 0x99, 0x4E, 0x00, 0x80, 0x5F, 0xD2, 0x6F, 0xEE);
  KEL_METHOD GetClassObject(qvIComponentManager* compMgr, const qvID& cid, const qvID& iid, void** out) = 0;
  KEL_METHOD RegisterSelf(qvIComponentManager* compMgr, qvIFile* location, const char* loaderText,
                          const char* type) = 0;
  KEL_METHOD UnregisterSelf(qvIComponentManager* compMgr, qvIFile* location, const char* loaderText) = 0;
  KEL_METHOD CanUnload(qvIComponentManager* compMgr, bool* out) = 0;
};

typedef qvresult(__cdecl* qvConstructorProc)(qvIBase* outer, const qvID& iid, void** out);
typedef qvresult(__cdecl* qvRegistrationProc)(qvIComponentManager* compMgr, qvIFile* location,
                                             const char* loaderText, const char* type,
                                             const qvComponentInfo* info);
typedef qvresult(__cdecl* qvUnregistrationProc)(qvIComponentManager* compMgr, qvIFile* location,
                                               const char* loaderText, const qvComponentInfo* info);
typedef void(__cdecl* qvFactoryDestructorProc)();
typedef qvresult(__cdecl* qvGetInterfacesProc)(uint32* count, qvID*** array);
typedef qvresult(__cdecl* qvLanguageHelperProc)(uint32 language, qvIBase** out);
typedef qvresult(__cdecl* qvModuleConstructorProc)(qvIModule* module);
typedef void(__cdecl* qvModuleDestructorProc)(qvIModule* module);

// One class of a module; read-only to the framework, alive as long as the module.
struct qvComponentInfo {
  const char* m_description;
  qvID m_cid;
  const char* m_contractId;
  qvConstructorProc m_constructor;
  qvRegistrationProc m_registerSelf;
  qvUnregistrationProc m_unregisterSelf;
  qvFactoryDestructorProc m_factoryDestructor;
  qvGetInterfacesProc m_getInterfaces;
  qvLanguageHelperProc m_getLanguageHelper;
  qvIClassInfo** m_classInfoCell;
  uint32 m_flags;
};

// Flag of a qvComponentInfo: the module makes this record's factory when it initialises.
#define KEL_COMPONENT_EAGER_FACTORY 0x20u

struct qvModuleInfo {
  uint32 m_version;
  const char* m_name;
  const qvComponentInfo* m_components;
  uint32 m_count;
  qvModuleConstructorProc m_constructor;
  qvModuleDestructorProc m_destructor;
  uint32 m_reserved;  // written as 0
};

struct qvIComponentManager : qvIBase {
  KEL_INTERFACE_ID(0xA88E5A60, 0x205A, 0x4BB1, 0x94, 0xE1, 0x26, 0x28, 0xDA, 0xF5, 0x1E, 0xAE);
  KEL_METHOD GetClassObject(const qvID& cid, const qvID& iid, void** out) = 0;
  KEL_METHOD GetClassObjectByContractID(const char* contractId, const qvID& iid, void** out) = 0;
  KEL_METHOD CreateInstance(const qvID& cid, qvIBase* outer, const qvID& iid, void** out) = 0;
  KEL_METHOD CreateInstanceByContractID(const char* contractId, qvIBase* outer, const qvID& iid,
                                        void** out) = 0;
};

struct qvIServiceManager : qvIBase {
  KEL_INTERFACE_ID(0x8BB35ED9, 0xE332, 0x462D, 0x91, 0x55, 0x4A, 0x00, 0x2A, 0xB5, 0xC9, 0x58);
  KEL_METHOD GetService(const qvID& cid, const qvID& iid, void** out) = 0;
  KEL_METHOD GetServiceByContractID(const char* contractId, const qvID& iid, void** out) = 0;
  KEL_METHOD IsServiceInstantiated(const qvID& cid, const qvID& iid, bool* out) = 0;
  KEL_METHOD IsServiceInstantiatedByContractID(const char* contractId, const qvID& iid, bool* out) = 0;
};

struct qvIComponentRegistrar : qvIBase {
  KEL_INTERFACE_ID(0x2417CBFE, 0x65AD, 0x48A6, 0xB4, 0xB6, 0xEB, 0x84, 0xDB, 0x17, 0x43, 0x92);
  KEL_METHOD AutoRegister(qvIFile* location) = 0;
  KEL_METHOD AutoUnregister(qvIFile* location) = 0;
  KEL_METHOD RegisterFactory(const qvID& cid, const char* className, const char* contractId,
                             qvIFactory* factory) = 0;
  KEL_METHOD UnregisterFactory(const qvID& cid, qvIFactory* factory) = 0;
  KEL_METHOD RegisterFactoryLocation(const qvID& cid, const char* className, const char* contractId,
                                     qvIFile* file, const char* location, const char* type) = 0;
  KEL_METHOD UnregisterFactoryLocation(const qvID& cid, qvIFile* file) = 0;
  KEL_METHOD IsCIDRegistered(const qvID& cid, bool* out) = 0;
  KEL_METHOD IsContractIDRegistered(const char* contractId, bool* out) = 0;
  KEL_METHOD EnumerateCIDs(qvIEnumerator** out) = 0;
  KEL_METHOD EnumerateContractIDs(qvIEnumerator** out) = 0;
  KEL_METHOD CIDToContractID(const qvID& cid, char** out) = 0;
  KEL_METHOD ContractIDToCID(const char* contractId, qvID** out) = 0;
};

// Entry point every component module exports under the name "KEL_Module".
typedef qvresult(__cdecl* qvModuleEntryProc)(qvIComponentManager* compMgr, qvIFile* location,
                                            qvIModule** out);
// Defines that entry point in a module library:
//   KEL_MODULE_ENTRY(qvIComponentManager* compMgr, qvIFile* location, qvIModule** out) { ... }
#define KEL_MODULE_ENTRY extern "C" __declspec(dllexport) qvresult __cdecl KEL_Module

// The process's component manager, started with default arguments when none exists yet.
KEL_API(qvresult) KEL_GetComponents(qvIComponentManager** out);
KEL_API(qvresult) KEL_GetServices(qvIServiceManager** out);
KEL_API(qvresult) KEL_GetRegistrar(qvIComponentRegistrar** out);

KEL_API(qvresult) KEL_NewFactory(qvIGenericFactory** out, const qvComponentInfo* info);
KEL_API(qvresult) KEL_NewModule(const qvModuleInfo* info, qvIModule** out);

#ifdef __cplusplus
static_assert(sizeof(qvComponentInfo) == KEL_LAYOUT(56, 96), "qvComponentInfo: nine pointers, an ID and the flags");
#endif
