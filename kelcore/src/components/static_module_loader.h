// The loader of "application/x-quorbel-static": modules linked into the
// program, named in the table handed to start-up. A module is asked for
// through its getter the first time it is needed.
#pragma once

#include "collections/double_hash_table.h"
#include "kel/component_manager.h"
#include "kel/module_loader.h"
#include "runtime/object_support.h"

namespace kelcore {

class StaticModuleLoader final : public qvIModuleLoader {
  KEL_DECL_ATOMIC_REFCOUNT(StaticModuleLoader)

 public:
  // A loader over a copy of the table, with one reference.
  static qvresult Create(const qvStaticModule* modules, uint32 count, StaticModuleLoader** out);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD GetFactory(const qvID& cid, const char* location, const char* type, qvIFactory** out) override;
  KEL_METHOD Init(qvIComponentManager* compMgr, qvIBase* registry) override;
  KEL_METHOD OnRegister(const qvID& cid, const char* type, const char* className, const char* contractId,
                        const char* location, bool replace, bool persist) override;
  KEL_METHOD AutoRegisterComponents(int32 when, qvIFile* directory) override;
  KEL_METHOD AutoRegisterComponent(int32 when, qvIFile* file, bool* registered) override;
  KEL_METHOD AutoUnregisterComponent(int32 when, qvIFile* file, bool* unregistered) override;
  KEL_METHOD RegisterDeferredComponents(int32 when, bool* registered) override;
  KEL_METHOD UnloadAll(int32 when) override;

 private:
  struct Module {
    const char* m_name;
    qvStaticModuleGetter m_getModule;
    qvIModule* m_module;  // null until first needed
    Module* m_next;       // table order
  };
  struct Deferred {
    Module* m_module;
    Deferred* m_next;  // the one deferred before
  };

  StaticModuleLoader() = default;
  ~StaticModuleLoader();
  qvresult ModuleOf(Module* entry, qvIModule** out);
  Module* Find(const char* name);

  bool m_componentsRegistered = false;
  qvIComponentManager* m_compMgr = nullptr;
  Module* m_modules = nullptr;  // array in table order
  uint32 m_count = 0;
  qvHashTable m_table;
  bool m_tableReady = false;
  Deferred* m_deferred = nullptr;  // newest first
};

}  // namespace kelcore
