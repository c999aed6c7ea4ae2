// The loader of "application/x-quorbel-native": module libraries on disk.
// A library that exports "KEL_Module" is loaded when a registration or a
// factory first needs it; the module its entry point returns is kept until
// UnloadAll at shutdown. Loaded libraries stay mapped until the process ends.
#pragma once

#include "collections/double_hash_table.h"
#include "kel/component_manager.h"
#include "kel/module_loader.h"
#include "runtime/object_support.h"

struct PRLibrary;

namespace kelcore {

class NativeModuleLoader final : public qvIModuleLoader {
  KEL_DECL_ATOMIC_REFCOUNT(NativeModuleLoader)

 public:
  // A new loader with one reference; null when out of memory.
  static NativeModuleLoader* Create();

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
  // One module file (qvModuleLibrary).
  struct Library {
    qvIFile* m_file;
    PRLibrary* m_library;  // null until loaded
    qvIModule* m_module;   // null until first needed
    NativeModuleLoader* m_loader;
  };
  struct Deferred {
    Library* m_library;
    Deferred* m_next;  // the one deferred before
  };

  NativeModuleLoader() = default;
  ~NativeModuleLoader();

  Library* FindLibrary(const char* location);
  qvresult AddLibrary(const char* location, qvIFile* file, Library** out);
  qvresult FindOrMakeLibrary(const char* location, qvIFile* file, Library** out);
  void RemoveLibrary(const char* location);
  bool Load(Library* library);
  qvresult ModuleOf(Library* library, qvIModule** out);
  qvresult SelfRegister(Library* library, const char* location);
  qvresult SelfUnregister(Library* library);
  qvresult LocationOf(qvIFile* file, char** out);
  void Defer(Library* library);
  void Undefer(Library* library);
  qvresult AutoRegisterDirectory(int32 when, qvIFile* directory);

  qvIComponentManager* m_compMgr = nullptr;  // not counted
  qvHashTable m_libraries;
  bool m_librariesReady = false;
  KEL_Monitor* m_lock = nullptr;  // guards the library table and the deferred list
  Deferred* m_deferred = nullptr;  // newest first

  friend struct LibraryTable;
};

}  // namespace kelcore
