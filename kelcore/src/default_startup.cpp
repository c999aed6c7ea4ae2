// The default start-up: the directory service, then a component manager with
// no static modules and the category manager registered in it.
#include "category_manager.h"
#include "component_access.h"
#include "component_manager.h"
#include "default_startup.h"
#include "directory_service.h"
#include "shutting_down.h"

namespace kel {

qvresult DefaultStartup() {
  SetShuttingDown(false);
  if (!DirectoryService()) {
    qvresult rv = DirectoryServiceStartup();
    if (KEL_FAILED(rv)) return rv;
  }
  ComponentManager* manager = nullptr;
  qvresult rv = ComponentManager::Create(&manager);
  if (KEL_FAILED(rv)) return rv;
  rv = manager->Init(nullptr, 0);
  if (KEL_SUCCEEDED(rv)) {
    SetComponentManager(manager);
    qvIFactory* categories = nullptr;
    if (KEL_SUCCEEDED(NewCategoryManagerFactory(&categories))) {
      const qvID cid = KEL_CATEGORY_MANAGER_CID;
      manager->RegisterFactory(cid, "Category Manager", KEL_CATEGORY_MANAGER_CONTRACTID, categories, true);
      categories->Release();
    }
  }
  manager->Release();
  return rv;
}

}  // namespace kel
