// The module object made from a qvModuleInfo table.
#pragma once

#include "kel/components.h"
#include "runtime/object_support.h"

namespace kelcore {

// Copies the fields of qvModuleInfo but not what they point to, so the component table and the
// name must outlive the module.
class GenericModule final : public qvIModule {
  KEL_DECL_ATOMIC_REFCOUNT(GenericModule)

 public:
  explicit GenericModule(const qvModuleInfo& info);
  // Must be checked before the module is used, since Initialize enters m_lock without testing it.
  bool Valid() const { return m_lock != nullptr; }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD GetClassObject(qvIComponentManager* compMgr, const qvID& cid, const qvID& iid,
                            void** out) override;
  KEL_METHOD RegisterSelf(qvIComponentManager* compMgr, qvIFile* location, const char* loaderText,
                          const char* type) override;
  KEL_METHOD UnregisterSelf(qvIComponentManager* compMgr, qvIFile* location, const char* loaderText) override;
  KEL_METHOD CanUnload(qvIComponentManager* compMgr, bool* out) override;

 private:
  ~GenericModule();
  qvresult Initialize(qvIComponentManager* compMgr);

  // Each node owns one reference to its factory, released in the destructor.
  struct FactoryNode {
    qvIGenericFactory* factory;
    FactoryNode* next;
  };

  bool m_initialized = false;
  // True only while Initialize runs; lets a nested call on the same thread return instead of
  // running the constructor hook again.
  bool m_initializing = false;
  const char* m_name;
  uint32 m_count;
  const qvComponentInfo* m_components;
  FactoryNode* m_factories = nullptr;
  qvModuleConstructorProc m_constructor;
  qvModuleDestructorProc m_destructor;
  // Serialises initialisation, so two threads asking a fresh module at once
  // initialise it once.
  KEL_Monitor* m_lock;
};

}  // namespace kelcore
