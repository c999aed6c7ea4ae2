// Module loaders: turn a registered component location into a factory and
// register the components of module files. The component manager keeps one
// loader per component type.
#pragma once

#include "kel/ibase.h"

#define KEL_NATIVE_COMPONENT_TYPE "application/x-quorbel-native"
#define KEL_STATIC_COMPONENT_TYPE "application/x-quorbel-static"

// "when" of the loader calls.
#define KEL_LOADER_WHEN_STARTUP 0
#define KEL_LOADER_WHEN_EXPLICIT 2
#define KEL_LOADER_WHEN_SHUTDOWN 3

#ifdef __cplusplus
struct qvIFile;
struct qvIFactory;
struct qvIComponentManager;

struct qvIModuleLoader : qvIBase {
  KEL_INTERFACE_ID(0xC073CFC0, 0x567C, 0x11D3, 0xAE, 0xC1, 0x00, 0x00, 0xF8, 0xE2, 0x5C, 0x06);
  KEL_METHOD GetFactory(const qvID& cid, const char* location, const char* type, qvIFactory** out) = 0;
  KEL_METHOD Init(qvIComponentManager* compMgr, qvIBase* registry) = 0;
  KEL_METHOD OnRegister(const qvID& cid, const char* type, const char* className,
                        const char* contractId, const char* location, bool replace,
                        bool persist) = 0;
  KEL_METHOD AutoRegisterComponents(int32 when, qvIFile* directory) = 0;
  KEL_METHOD AutoRegisterComponent(int32 when, qvIFile* file, bool* registered) = 0;
  KEL_METHOD AutoUnregisterComponent(int32 when, qvIFile* file, bool* unregistered) = 0;
  KEL_METHOD RegisterDeferredComponents(int32 when, bool* registered) = 0;
  KEL_METHOD UnloadAll(int32 when) = 0;
};
#endif
