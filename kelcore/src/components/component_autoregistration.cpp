// Auto-registration: offering folders and single files to the loaders, with
// the "corix-autoregistration" notices and rounds of deferred registration.
#include "services/category_manager.h"
#include "components/component_manager.h"
#include "kel/file.h"
#include "runtime/monitor_hold.h"

namespace kel {

namespace {
const char kAutoRegistrationCategory[] = "corix-autoregistration";

// A held reference released at the end of the scope.
template <class T>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (m_object) m_object->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T** Out() { return &m_object; }
  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  void Adopt(T* object) {
    if (m_object) m_object->Release();
    m_object = object;
  }

 private:
  T* m_object = nullptr;
};
}  // namespace

qvresult ComponentManager::AutoRegister(qvIFile* target) {
  if (!target) return AutoRegister(KEL_LOADER_WHEN_STARTUP, nullptr);
  bool directory = false;
  if (KEL_FAILED(target->IsDirectory(&directory)) || !directory)
    return AutoRegisterComponent(KEL_LOADER_WHEN_STARTUP, target);
  return AutoRegister(KEL_LOADER_WHEN_STARTUP, target);
}

qvresult ComponentManager::AutoUnregister(qvIFile* target) {
  if (!target) return KEL_E_NOTIMPL;
  bool directory = false;
  if (KEL_SUCCEEDED(target->IsDirectory(&directory)) && directory) return KEL_E_NOTIMPL;
  return AutoUnregisterComponent(KEL_LOADER_WHEN_STARTUP, target);
}

qvresult ComponentManager::AutoRegister(int32 when, qvIFile* directory) {
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  Held<qvIFile> components, folder;
  Held<qvIModuleLoader> staticLoader, nativeLoader;
  if (m_componentsDir) {
    m_componentsDir->AddRef();
    components.Adopt(m_componentsDir);
  }
  m_staticLoader->AddRef();
  staticLoader.Adopt(m_staticLoader);
  m_nativeLoader->AddRef();
  nativeLoader.Adopt(m_nativeLoader);
  hold.Leave();

  if (directory) {
    directory->AddRef();
    folder.Adopt(directory);
  } else {
    if (!components.Get()) return KEL_E_NOT_INITIALIZED;
    rv = components->Clone(folder.Out());
    if (KEL_FAILED(rv)) return rv;
  }

  CreateServicesFromCategory(kAutoRegistrationCategory, "start");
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
  Held<qvIFile> folder;
  if (directory) {
    directory->AddRef();
    folder.Adopt(directory);
  } else {
    MonitorHold hold(m_monitor);
    qvIFile* components = m_componentsDir;
    if (!components) return KEL_E_NOT_INITIALIZED;
    components->AddRef();
    hold.Leave();
    qvresult rv = components->Clone(folder.Out());
    components->Release();
    if (KEL_FAILED(rv)) return rv;
  }

  qvresult rv = KEL_OK;
  for (uint32 row = 1; row < ComponentTypeCount(); ++row) {
    Held<qvIModuleLoader> loader;
    qvresult made = LoaderFor(static_cast<int32>(row), loader.Out());
    if (KEL_FAILED(made)) {
      rv = made;  // stands unless a later row's call replaces it
      continue;
    }
    rv = loader->AutoRegisterComponents(KEL_LOADER_WHEN_STARTUP, folder.Get());
    if (KEL_FAILED(rv)) break;
  }
  if (KEL_FAILED(rv)) return rv;

  // Rounds while some loader still registers what it had put off.
  bool registeredAny = false;
  do {
    registeredAny = false;
    for (uint32 row = 0; row < ComponentTypeCount(); ++row) {
      Held<qvIModuleLoader> loader;
      if (KEL_FAILED(LoaderFor(static_cast<int32>(row), loader.Out()))) continue;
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
    Held<qvIModuleLoader> loader;
    qvresult rv = LoaderFor(static_cast<int32>(row), loader.Out());
    if (rv == KEL_E_UNEXPECTED) return rv;
    if (KEL_FAILED(rv)) continue;
    bool registered = false;
    rv = loader->AutoRegisterComponent(when, file, &registered);
    if (registered) return rv;
    if (KEL_FAILED(rv)) lastFailure = rv;
  }
  return KEL_FAILED(lastFailure) ? lastFailure : KEL_E_CLASS_NOT_REGISTERED;
}

qvresult ComponentManager::AutoUnregisterComponent(int32 when, qvIFile* file) {
  if (!file) return KEL_E_POINTER;
  bool lastCallFailed = false;
  for (uint32 row = 0; row < ComponentTypeCount(); ++row) {
    Held<qvIModuleLoader> loader;
    qvresult rv = LoaderFor(static_cast<int32>(row), loader.Out());
    if (rv == KEL_E_UNEXPECTED) return rv;
    if (KEL_FAILED(rv)) {
      lastCallFailed = true;
      continue;
    }
    bool unregistered = false;
    rv = loader->AutoUnregisterComponent(when, file, &unregistered);
    lastCallFailed = KEL_FAILED(rv);
    if (unregistered) {
      ForgetFile(file, nullptr);
      MarkRecordsChanged(1);
      break;
    }
  }
  return lastCallFailed ? KEL_E_CLASS_NOT_REGISTERED : KEL_OK;
}

}  // namespace kel
