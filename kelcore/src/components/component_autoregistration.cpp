// Auto-registration: offering folders and single files to the loaders, with
// the "corix-autoregistration" notices and rounds of deferred registration.
#include "services/category_manager.h"
#include "components/component_manager.h"
#include "kel/file.h"
#include "kel/interface_ptr.h"
#include "runtime/monitor_hold.h"

namespace kelcore {

namespace {
const char kAutoRegistrationCategory[] = "corix-autoregistration";
}  // namespace

qvresult ComponentManager::AutoRegister(qvIFile* target) {
  if (!target) return AutoRegister(KEL_LOADER_WHEN_STARTUP, nullptr);
  bool directory = false;
  // A target that cannot say whether it is a folder is treated as a single file.
  if (KEL_FAILED(target->IsDirectory(&directory)) || !directory)
    return AutoRegisterComponent(KEL_LOADER_WHEN_STARTUP, target);
  return AutoRegister(KEL_LOADER_WHEN_STARTUP, target);
}

qvresult ComponentManager::AutoUnregister(qvIFile* target) {
  // Only single files can be unregistered; no target, or a folder, is refused.
  if (!target) return KEL_E_NOTIMPL;
  bool directory = false;
  if (KEL_SUCCEEDED(target->IsDirectory(&directory)) && directory) return KEL_E_NOTIMPL;
  return AutoUnregisterComponent(KEL_LOADER_WHEN_STARTUP, target);
}

qvresult ComponentManager::AutoRegister(int32 when, qvIFile* directory) {
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  // Copied to locals under the monitor so that the loaders and the notices below run with it
  // released.
  InterfacePtr<qvIFile> components(m_componentsDir), folder;
  InterfacePtr<qvIModuleLoader> staticLoader(m_staticLoader), nativeLoader(m_nativeLoader);
  hold.Leave();

  if (directory) {
    folder = InterfacePtr<qvIFile>(directory);
  } else {
    if (!components.Get()) return KEL_E_NOT_INITIALIZED;
    // Loaders get a clone, so nothing they do to the folder object touches the manager's own.
    rv = components->Clone(folder.Receive());
    if (KEL_FAILED(rv)) return rv;
  }

  CreateServicesFromCategory(kAutoRegistrationCategory, "start");
  // The static loader gets the caller's argument as it came, null included, while the native
  // loader gets the folder worked out above. Each later step runs only if the one before
  // succeeded, so the first failure is the one returned.
  rv = staticLoader->AutoRegisterComponents(when, directory);
  if (KEL_SUCCEEDED(rv)) rv = nativeLoader->AutoRegisterComponents(when, folder.Get());
  if (KEL_SUCCEEDED(rv)) rv = AddCategoryLoaders();
  if (KEL_SUCCEEDED(rv)) rv = RegisterDeferred(folder.Get());
  // Told "end" and the records marked also after a failure: whoever heard
  // "start" hears how it ended, and what was registered before is kept.
  CreateServicesFromCategory(kAutoRegistrationCategory, "end");

  hold.Enter();
  const bool dirty = m_registryDirty;
  hold.Leave();
  if (dirty) MarkRecordsChanged(1);
  return rv;
}

qvresult ComponentManager::RegisterDeferred(qvIFile* directory) {
  InterfacePtr<qvIFile> folder;
  if (directory) {
    folder = InterfacePtr<qvIFile>(directory);
  } else {
    MonitorHold hold(m_monitor);
    qvIFile* components = m_componentsDir;
    if (!components) return KEL_E_NOT_INITIALIZED;
    components->AddRef();
    hold.Leave();
    qvresult rv = components->Clone(folder.Receive());
    components->Release();
    if (KEL_FAILED(rv)) return rv;
  }

  qvresult rv = KEL_OK;
  for (uint32 row = 1; row < ComponentTypeCount(); ++row) {
    InterfacePtr<qvIModuleLoader> loader;
    qvresult made = LoaderFor(static_cast<int32>(row), loader.Receive());
    if (KEL_FAILED(made)) {
      rv = made;  // stands unless a later row's call replaces it
      continue;
    }
    rv = loader->AutoRegisterComponents(KEL_LOADER_WHEN_STARTUP, folder.Get());
    if (KEL_FAILED(rv)) break;
  }
  // With rows 0 to 2, a loader missing for row 1 is forgotten once row 2 succeeds, but one missing
  // for row 2 is still in `rv` here and ends the call before the rounds.
  if (KEL_FAILED(rv)) return rv;

  // Rounds while some loader still registers what it had put off.
  bool registeredAny = false;
  // A registration in one round may be what another loader was waiting for, so all are asked again
  // until a full round registers nothing. `rv` comes from the last loader reached, and a failure
  // there also ends the rounds.
  do {
    registeredAny = false;
    for (uint32 row = 0; row < ComponentTypeCount(); ++row) {
      InterfacePtr<qvIModuleLoader> loader;
      if (KEL_FAILED(LoaderFor(static_cast<int32>(row), loader.Receive()))) continue;
      bool registered = false;
      rv = loader->RegisterDeferredComponents(KEL_LOADER_WHEN_STARTUP, &registered);
      if (registered) registeredAny = true;
    }
  } while (KEL_SUCCEEDED(rv) && registeredAny);
  return rv;
}

qvresult ComponentManager::AutoRegisterComponent(int32 when, qvIFile* file) {
  if (!file) return KEL_E_POINTER;
  qvresult lastFailure = KEL_OK;
  for (uint32 row = 0; row < ComponentTypeCount(); ++row) {
    InterfacePtr<qvIModuleLoader> loader;
    qvresult rv = LoaderFor(static_cast<int32>(row), loader.Receive());
    // This one code ends the search at once; other failures to get a loader just skip the row and
    // are not remembered.
    if (rv == KEL_E_UNEXPECTED) return rv;
    if (KEL_FAILED(rv)) continue;
    bool registered = false;
    rv = loader->AutoRegisterComponent(when, file, &registered);
    if (registered) return rv;
    if (KEL_FAILED(rv)) lastFailure = rv;
  }
  // If one loader fails and a later one merely declines, the earlier failure is returned. When
  // every loader declines without error the answer is KEL_E_CLASS_NOT_REGISTERED.
  return KEL_FAILED(lastFailure) ? lastFailure : KEL_E_CLASS_NOT_REGISTERED;
}

qvresult ComponentManager::AutoUnregisterComponent(int32 when, qvIFile* file) {
  if (!file) return KEL_E_POINTER;
  bool lastCallFailed = false;
  for (uint32 row = 0; row < ComponentTypeCount(); ++row) {
    InterfacePtr<qvIModuleLoader> loader;
    qvresult rv = LoaderFor(static_cast<int32>(row), loader.Receive());
    if (rv == KEL_E_UNEXPECTED) return rv;
    if (KEL_FAILED(rv)) {
      lastCallFailed = true;
      continue;
    }
    bool unregistered = false;
    rv = loader->AutoUnregisterComponent(when, file, &unregistered);
    // Overwritten for each row, so only the last loader consulted decides the result: a file that
    // nobody claims still gives KEL_OK if that last call succeeded.
    lastCallFailed = KEL_FAILED(rv);
    if (unregistered) {
      // The manager's entries for the file go first, then the records are marked as changed; the
      // loop stops at the first loader that claims the file.
      ForgetFile(file, nullptr);
      MarkRecordsChanged(1);
      break;
    }
  }
  return lastCallFailed ? KEL_E_CLASS_NOT_REGISTERED : KEL_OK;
}

}  // namespace kelcore
