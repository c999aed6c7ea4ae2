// The module object of kelaux: owns the component records handed to the
// generic module. One exists from KEL_Module until the generic module goes
// away; it is reached through a library-wide pointer, without locking, on
// the thread that loads or unloads the module.
#pragma once

#include <vector>

#include "component_module.h"

class AuxModule : public ComponentModule {
 public:
  AuxModule();
  const qvComponentInfo* Components() const { return m_components.data(); }
  uint32 Count() const { return static_cast<uint32>(m_components.size()); }

  // The shared root path lives from OnLoad to OnUnload.
  void OnLoad(qvIModule* module) override;
  void OnUnload(qvIModule* module) override;

 private:
  std::vector<qvComponentInfo> m_components;
};

extern AuxModule* g_auxModule;

qvresult __cdecl AuxModuleConstructor(qvIModule* module);
void __cdecl AuxModuleDestructor(qvIModule* module);

extern "C" qvresult __cdecl KEL_Module(qvIComponentManager* compMgr, qvIFile* location, qvIModule** out);
