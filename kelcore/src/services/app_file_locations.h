// The application file-location provider the directory service installs
// as its first provider: folders beside the program ("defaults", "res",
// "plugins", ...), the product data folder "Quorbel" under the user's
// application data with its "registry.dat" and "Profiles", and the plug-in
// list keys "APluginsDL" and "SrchPluginsDL".
//
// The product data folder is made only under an application-data folder
// that exists and lies outside the Windows folder.
#pragma once

#include "kel/directory.h"
#include "kel/properties.h"
#include "runtime/object_support.h"

namespace kelcore {

class AppFileLocationProvider final : public qvIDirectoryListProvider {
  KEL_DECL_ATOMIC_REFCOUNT(AppFileLocationProvider)

 public:
  // `service` is the directory service that owns this provider, seen through
  // its properties; not held: it calls Detach before it goes.
  explicit AppFileLocationProvider(qvIProperties* service) : m_service(service) {}
  void Detach() { m_service = nullptr; }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD GetFile(const char* key, bool* persistent, qvIFile** out) override;
  KEL_METHOD GetFiles(const char* key, qvIEnumerator** out) override;

 private:
  ~AppFileLocationProvider();

  // A clone of the application folder.
  qvresult ApplicationFolder(qvIFile** out);
  // The product data folder under "LocalAppData" (local) or "AppData",
  // created when missing.
  qvresult ProductDataFolder(bool local, qvIFile** out);
  qvresult ProfilesFolder(bool local, qvIFile** out);
  qvresult ApplicationFolderWith(const char16* const* names, qvIFile** out);
  qvresult ServiceLocation(const char* key, qvIFile** out);

  qvIProperties* m_service;
  qvIFile* m_applicationFolder = nullptr;  // filled on first use
};

}  // namespace kelcore
