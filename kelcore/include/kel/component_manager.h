// The component manager's further views (weak references, interface lookup,
// module file records and the older service and component interfaces), and
// the static module table handed to start-up. Its three main views are in
// kel/components.h.
#pragma once

#include "kel/components.h"
#include "kel/cursor.h"
#include "kel/weak_reference.h"

#ifdef __cplusplus

// {91775D60-D5DC-11D2-92FB-00E09805570F}: the manager registered as a service.
constexpr qvID KEL_COMPONENT_MANAGER_CID = {0x91775D60, 0xD5DC, 0x11D2,
                                            {0x92, 0xFB, 0x00, 0xE0, 0x98, 0x05, 0x57, 0x0F}};

struct qvIInterfaceLookup : qvIBase {
  KEL_INTERFACE_ID(0x033A1470, 0x8B2A, 0x11D3, 0xAF, 0x88, 0x00, 0xA0, 0x24, 0xFF, 0xC0, 0x8C);
  KEL_METHOD GetInterface(const qvID& iid, void** out) = 0;
};

// What the native loader remembers of each module file, keyed by the file's
// location text. The loader-text arguments are not used.
struct qvIComponentFileRecords : qvIBase {
  KEL_INTERFACE_ID(0xFCE83D37, 0xA3C0, 0x4E09, 0xAD, 0x9F, 0x68, 0x42, 0xA9, 0x84, 0xDB, 0xDF);
  KEL_METHOD FileChangedSince(qvIFile* file, const char* loaderText, int64 modTime, bool* out) = 0;
  KEL_METHOD RecordFileTime(qvIFile* file, const char* loaderText, int64 modTime) = 0;
  KEL_METHOD ForgetFile(qvIFile* file, const char* loaderText) = 0;
  KEL_METHOD MarkRecordsChanged(int32 ignored) = 0;
  KEL_METHOD GetFileNote(qvIFile* file, const char* loaderText, char** out) = 0;
  KEL_METHOD SetFileNote(qvIFile* file, const char* loaderText, const char* data) = 0;
};

// Service registration and the older service calls; listeners are ignored.
struct qvILegacyServiceManager : qvIBase {
  KEL_INTERFACE_ID(0xCF0DF3B0, 0x3401, 0x11D2, 0x81, 0x63, 0x00, 0x60, 0x08, 0x11, 0x9D, 0x7A);
  KEL_METHOD RegisterService(const char* contractId, qvIBase* service) = 0;
  KEL_METHOD RegisterService(const qvID& cid, qvIBase* service) = 0;
  KEL_METHOD UnregisterService(const char* contractId) = 0;
  KEL_METHOD UnregisterService(const qvID& cid) = 0;
  KEL_METHOD GetService(const char* contractId, const qvID& iid, void** out, qvIBase* listener) = 0;
  KEL_METHOD GetService(const qvID& cid, const qvID& iid, void** out, qvIBase* listener) = 0;
  KEL_METHOD ReleaseService(const char* contractId, qvIBase* service, qvIBase* listener) = 0;
  KEL_METHOD ReleaseService(const qvID& cid, qvIBase* service, qvIBase* listener) = 0;
};

// The full set of component operations. Class names and the persist flag
// are accepted and never stored.
struct qvILegacyComponentManager : qvIBase {
  KEL_INTERFACE_ID(0x8458A740, 0xD5DC, 0x11D2, 0x92, 0xFB, 0x00, 0xE0, 0x98, 0x05, 0x57, 0x0F);
  KEL_METHOD FindFactory(const qvID& cid, qvIFactory** out) = 0;
  KEL_METHOD GetClassObject(const qvID& cid, const qvID& iid, void** out) = 0;
  KEL_METHOD LookUpClassID(const char* contractId, qvID* out) = 0;
  KEL_METHOD ClassIDToNames(const qvID& cid, char** className, char** contractId) = 0;
  KEL_METHOD CreateInstance(const qvID& cid, qvIBase* outer, const qvID& iid, void** out) = 0;
  KEL_METHOD CreateInstanceByContractID(const char* contractId, qvIBase* outer, const qvID& iid,
                                        void** out) = 0;
  // "rel:", "vyt:" or "abs:" texts, KEL_Alloc blocks.
  KEL_METHOD LocationTextForFile(qvIFile* file, char** out) = 0;
  KEL_METHOD FileForLocationText(const char* location, qvIFile** out) = 0;
  KEL_METHOD RegisterFactory(const qvID& cid, const char* className, const char* contractId,
                             qvIFactory* factory, bool replace) = 0;
  KEL_METHOD RegisterComponent(const qvID& cid, const char* className, const char* contractId,
                               const char* location, bool replace, bool persist) = 0;
  KEL_METHOD RegisterComponentOfType(const qvID& cid, const char* className, const char* contractId,
                                     qvIFile* file, const char* location, bool replace, bool persist,
                                     const char* type) = 0;
  KEL_METHOD RegisterComponentFile(const qvID& cid, const char* className, const char* contractId,
                                   qvIFile* file, bool replace, bool persist) = 0;
  KEL_METHOD RegisterLibraryComponent(const qvID& cid, const char* className, const char* contractId,
                                      const char* libraryName, bool replace, bool persist) = 0;
  KEL_METHOD UnregisterFactory(const qvID& cid, qvIFactory* factory) = 0;
  KEL_METHOD UnregisterComponent(const qvID& cid, const char* location) = 0;
  KEL_METHOD UnregisterComponentFile(const qvID& cid, qvIFile* file) = 0;
  KEL_METHOD UnloadLibraries() = 0;
  KEL_METHOD AutoRegister(int32 when, qvIFile* directory) = 0;
  KEL_METHOD AutoRegisterComponent(int32 when, qvIFile* file) = 0;
  KEL_METHOD AutoUnregisterComponent(int32 when, qvIFile* file) = 0;
  KEL_METHOD IsRegistered(const qvID& cid, bool* out) = 0;
  KEL_METHOD EnumerateClassIDs(qvICursor** out) = 0;
  KEL_METHOD EnumerateContractIDs(qvICursor** out) = 0;
};
#endif

// A module linked into the program: start-up hands a table of these to the
// static loader, which asks the getter for the module when first needed.
typedef qvresult(__cdecl* qvStaticModuleGetter)(struct qvIComponentManager* compMgr,
                                                struct qvIFile* location,
                                                struct qvIModule** out);
typedef struct qvStaticModule {
  const char* m_name;
  qvStaticModuleGetter m_getModule;
} qvStaticModule;
