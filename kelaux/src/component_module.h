// Base of a module's own object: the generic module calls Load when it
// initialises and Unload when it goes away; a module overrides the hooks.
// Failures are thrown.
#pragma once

#include "kelcore.h"

class ComponentModule {
 public:
  virtual ~ComponentModule() = default;
  void Load(qvIModule* module) { OnLoad(module); }
  virtual void OnLoad(qvIModule* module) {}
  void Unload(qvIModule* module) { OnUnload(module); }
  virtual void OnUnload(qvIModule* module) {}
};
