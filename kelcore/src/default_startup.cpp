// The default start-up: a component manager with no static modules.
#include "component_access.h"
#include "component_manager.h"
#include "default_startup.h"
#include "shutting_down.h"

namespace kel {

qvresult DefaultStartup() {
  SetShuttingDown(false);
  ComponentManager* manager = nullptr;
  qvresult rv = ComponentManager::Create(&manager);
  if (KEL_FAILED(rv)) return rv;
  rv = manager->Init(nullptr, 0);
  if (KEL_SUCCEEDED(rv)) SetComponentManager(manager);
  manager->Release();
  return rv;
}

}  // namespace kel
