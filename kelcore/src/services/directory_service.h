// qvDirectoryService: the process's directory service. One object answers
// qvIDirectoryService, qvIProperties (its main face: Get, Set, Has,
// Undefine) and, as the last provider of its own chain, the system
// locations through qvIDirectoryListProvider.
//
// Get asks, in order: the cache; the registered providers, the first being
// the application file-location provider the service installs itself; the
// service's own table. Persistent answers are cached as clones, and every
// answer from the cache is a fresh clone.
#pragma once

#include <vector>

#include "collections/double_hash_table.h"
#include "kel/components.h"
#include "kel/directory.h"
#include "kel/file.h"
#include "kel/runtime.h"
#include "runtime/object_support.h"

namespace kelcore {

class AppFileLocationProvider;

class qvDirectoryService final : public qvIDirectoryService,
                                 public qvIProperties,
                                 public qvIDirectoryListProvider {
  KEL_DECL_ATOMIC_REFCOUNT(qvDirectoryService)

 public:
  // A new service, its key atoms registered and its application provider
  // installed, with one reference for the caller. It is not the process's
  // service until DirectoryServiceStartup makes it so.
  static qvresult Create(qvDirectoryService** out);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;

  // qvIDirectoryService
  KEL_METHOD Init() override;
  KEL_METHOD RegisterProvider(qvIDirectoryProvider* provider) override;
  KEL_METHOD UnregisterProvider(qvIDirectoryProvider* provider) override;

  // qvIProperties
  KEL_METHOD Get(const char* key, const qvID& iid, void** out) override;
  KEL_METHOD Set(const char* key, qvIBase* value) override;
  KEL_METHOD Has(const char* key, bool* out) override;
  KEL_METHOD Undefine(const char* key) override;
  KEL_METHOD GetKeys(uint32* count, char*** keys) override;

  // qvIDirectoryListProvider: the system locations.
  KEL_METHOD GetFile(const char* key, bool* persistent, qvIFile** out) override;
  KEL_METHOD GetFiles(const char* key, qvIEnumerator** out) override;

  // The program folder: the answer for "QrbBinD" when there is one, else
  // the running executable's folder.
  qvresult GetProgramFolder(qvIFile** out);
  // Get(key) as a file.
  qvresult GetLocation(const char* key, qvIFile** out);

 private:
  qvDirectoryService() = default;
  ~qvDirectoryService();
  qvresult Initialize();

  qvresult FileFromProviders(const char* key, bool* persistent, qvIFile** out);
  qvresult ListFromProviders(const char* key, qvIEnumerator** out);
  // The cached file for key, AddRef'd, or null.
  qvIFile* CachedFile(const char* key);
  qvresult SystemLocation(const char* key, qvIFile** out);

  KEL_Mutex* m_cacheLock = nullptr;
  qvHashTable m_cache;
  bool m_cacheExists = false;
  std::vector<qvIBase*> m_providers;                 // AddRef'd; changed only at start-up
  AppFileLocationProvider* m_appProvider = nullptr;  // also in m_providers
};

// Framework start-up: makes the process's directory service (a previous one
// is released). 0x8007000E when it cannot be made.
qvresult DirectoryServiceStartup();
// Framework shutdown: releases the process's directory service.
void DirectoryServiceShutdown();
// The process's directory service without a reference, or null.
qvDirectoryService* DirectoryService();
// Framework start-up, once the component and category managers exist:
// registers the providers whose contract IDs the category
// "corix-directory-providers" lists. Null IDs and services that cannot be
// had are skipped. 0xC1F30001 without a directory service.
qvresult RegisterDirectoryProviders(qvIServiceManager* services, const char* const* contractIds,
                                    uint32 count);

// Component constructor: the process's directory service; refuses an outer
// object; 0xC1F30001 before start-up.
qvresult DirectoryServiceConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
