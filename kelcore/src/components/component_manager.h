// qvComponentManager: the one object per process that maps class IDs and
// contract IDs to factories, creates instances, keeps services, registers
// factories and module files and drives the module loaders.
//
// Its monitor guards the tables, the file records, the type table and the
// arena; it is not held while a factory, a service constructor or a loader
// runs, except during RegisterFactory and location registration.
#pragma once

#include "runtime/arena.h"
#include "collections/double_hash_table.h"
#include "kel/component_manager.h"
#include "kel/cursor.h"
#include "kel/enumerator.h"
#include "kel/module_loader.h"
#include "kel/results.h"
#include "kel/runtime.h"

namespace kelcore {

class WeakReferenceProxy;

// Type index of an entry registered with a factory object in memory, and of
// a service-only entry.
const int32 kTypeInMemory = -1;
const int32 kTypeServiceOnly = -2;

// One registration, from the arena. Replaced entries stay reachable as the
// parent of their replacement until it is removed.
struct FactoryEntry {
  qvID m_cid;
  qvIFactory* m_factory;   // null until first needed
  int32 m_typeIndex;       // kTypeInMemory, kTypeServiceOnly or a type-table row
  qvIBase* m_service;      // null until made or registered
  const char* m_location;  // module location text in the arena, or null
  FactoryEntry* m_parent;
};

// Entries of the class-ID and contract-ID tables.
struct CIDTableEntry {
  qvHashEntryHdr m_hdr;
  FactoryEntry* m_entry;
};
struct ContractIDTableEntry {
  qvHashEntryHdr m_hdr;
  const char* m_text;  // in the arena
  uint32 m_length;
  FactoryEntry* m_entry;
};

class ComponentManager final : public qvIComponentManager,
                               public qvIServiceManager,
                               public qvIComponentRegistrar,
                               public qvIWeakRefSource,
                               public qvIInterfaceLookup,
                               public qvIComponentFileRecords,
                               public qvILegacyServiceManager,
                               public qvILegacyComponentManager {
 public:
  enum State { kRunning = 0, kShuttingDown = 1, kShutDown = 2 };

  // A new manager with one reference; it must be initialised before use.
  static qvresult Create(ComponentManager** out);

  // Once, by start-up: the tables, the loaders over `modules` and the
  // folders from the directory service.
  qvresult Init(const qvStaticModule* modules, uint32 count);
  // Releases every service object; only while the process is shutting down.
  qvresult FreeServices();
  // Empties the tables, unloads the loaders and frees the arena.
  qvresult Shutdown();
  int32 GetState();

  // Rows of the type table (component types known).
  uint32 ComponentTypeCount();
  // Runs every loader's own auto-registration over `directory` (the
  // components folder when null), then rounds of deferred registration.
  qvresult RegisterDeferred(qvIFile* directory);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override;
  KEL_METHOD_(uint32) Release() override;

  // qvIComponentManager (and the same operations of qvILegacyComponentManager)
  KEL_METHOD GetClassObject(const qvID& cid, const qvID& iid, void** out) override;
  KEL_METHOD GetClassObjectByContractID(const char* contractId, const qvID& iid, void** out) override;
  KEL_METHOD CreateInstance(const qvID& cid, qvIBase* outer, const qvID& iid, void** out) override;
  KEL_METHOD CreateInstanceByContractID(const char* contractId, qvIBase* outer, const qvID& iid,
                                        void** out) override;

  // qvIServiceManager
  KEL_METHOD GetService(const qvID& cid, const qvID& iid, void** out) override;
  KEL_METHOD GetServiceByContractID(const char* contractId, const qvID& iid, void** out) override;
  KEL_METHOD IsServiceInstantiated(const qvID& cid, const qvID& iid, bool* out) override;
  KEL_METHOD IsServiceInstantiatedByContractID(const char* contractId, const qvID& iid,
                                               bool* out) override;

  // qvIComponentRegistrar
  KEL_METHOD AutoRegister(qvIFile* target) override;
  KEL_METHOD AutoUnregister(qvIFile* target) override;
  KEL_METHOD RegisterFactory(const qvID& cid, const char* className, const char* contractId,
                             qvIFactory* factory) override;
  KEL_METHOD UnregisterFactory(const qvID& cid, qvIFactory* factory) override;
  KEL_METHOD RegisterFactoryLocation(const qvID& cid, const char* className, const char* contractId,
                                     qvIFile* file, const char* location, const char* type) override;
  KEL_METHOD UnregisterFactoryLocation(const qvID& cid, qvIFile* file) override;
  KEL_METHOD IsCIDRegistered(const qvID& cid, bool* out) override;
  KEL_METHOD IsContractIDRegistered(const char* contractId, bool* out) override;
  KEL_METHOD EnumerateCIDs(qvIEnumerator** out) override;
  KEL_METHOD EnumerateContractIDs(qvIEnumerator** out) override;
  KEL_METHOD CIDToContractID(const qvID& cid, char** out) override;
  KEL_METHOD ContractIDToCID(const char* contractId, qvID** out) override;

  // qvIWeakRefSource
  KEL_METHOD GetWeakReference(qvIWeakRef** out) override;
  // qvIInterfaceLookup
  KEL_METHOD GetInterface(const qvID& iid, void** out) override;

  // qvIComponentFileRecords
  KEL_METHOD FileChangedSince(qvIFile* file, const char* loaderText, int64 modTime, bool* out) override;
  KEL_METHOD RecordFileTime(qvIFile* file, const char* loaderText, int64 modTime) override;
  KEL_METHOD ForgetFile(qvIFile* file, const char* loaderText) override;
  KEL_METHOD MarkRecordsChanged(int32 ignored) override;
  KEL_METHOD GetFileNote(qvIFile* file, const char* loaderText, char** out) override;
  KEL_METHOD SetFileNote(qvIFile* file, const char* loaderText, const char* data) override;

  // qvILegacyServiceManager
  KEL_METHOD RegisterService(const char* contractId, qvIBase* service) override;
  KEL_METHOD RegisterService(const qvID& cid, qvIBase* service) override;
  KEL_METHOD UnregisterService(const char* contractId) override;
  KEL_METHOD UnregisterService(const qvID& cid) override;
  KEL_METHOD GetService(const char* contractId, const qvID& iid, void** out, qvIBase* listener) override;
  KEL_METHOD GetService(const qvID& cid, const qvID& iid, void** out, qvIBase* listener) override;
  KEL_METHOD ReleaseService(const char* contractId, qvIBase* service, qvIBase* listener) override;
  KEL_METHOD ReleaseService(const qvID& cid, qvIBase* service, qvIBase* listener) override;

  // qvILegacyComponentManager (GetClassObject, CreateInstance* and
  // UnregisterFactory are shared with the views above)
  KEL_METHOD FindFactory(const qvID& cid, qvIFactory** out) override;
  KEL_METHOD LookUpClassID(const char* contractId, qvID* out) override;
  KEL_METHOD ClassIDToNames(const qvID& cid, char** className, char** contractId) override;
  KEL_METHOD LocationTextForFile(qvIFile* file, char** out) override;
  KEL_METHOD FileForLocationText(const char* location, qvIFile** out) override;
  KEL_METHOD RegisterFactory(const qvID& cid, const char* className, const char* contractId,
                             qvIFactory* factory, bool replace) override;
  KEL_METHOD RegisterComponent(const qvID& cid, const char* className, const char* contractId,
                               const char* location, bool replace, bool persist) override;
  KEL_METHOD RegisterComponentOfType(const qvID& cid, const char* className, const char* contractId,
                                     qvIFile* file, const char* location, bool replace, bool persist,
                                     const char* type) override;
  KEL_METHOD RegisterComponentFile(const qvID& cid, const char* className, const char* contractId,
                                   qvIFile* file, bool replace, bool persist) override;
  KEL_METHOD RegisterLibraryComponent(const qvID& cid, const char* className, const char* contractId,
                                      const char* libraryName, bool replace, bool persist) override;
  KEL_METHOD UnregisterComponent(const qvID& cid, const char* location) override;
  KEL_METHOD UnregisterComponentFile(const qvID& cid, qvIFile* file) override;
  KEL_METHOD UnloadLibraries() override;
  KEL_METHOD AutoRegister(int32 when, qvIFile* directory) override;
  KEL_METHOD AutoRegisterComponent(int32 when, qvIFile* file) override;
  KEL_METHOD AutoUnregisterComponent(int32 when, qvIFile* file) override;
  KEL_METHOD IsRegistered(const qvID& cid, bool* out) override;
  KEL_METHOD EnumerateClassIDs(qvICursor** out) override;
  KEL_METHOD EnumerateContractIDs(qvICursor** out) override;

 private:
  struct TypeRow {
    qvIModuleLoader* m_loader;  // null until first needed
    char* m_type;               // heap copy
  };
  struct PendingRelease {
    qvIBase* m_object;
    PendingRelease* m_next;
  };

  ComponentManager() = default;
  ~ComponentManager();

  qvIComponentManager* Self() { return static_cast<qvIComponentManager*>(this); }

  // Initialisation's steps, and undoing them when one fails.
  qvresult Build(const qvStaticModule* modules, uint32 count);
  void Dismantle();

  // 0 while the tables may be used; the monitor must be held.
  qvresult Usable() const;

  // Tables (component_tables.cpp); the monitor must be held.
  bool CreateTables();
  void FinishTables();
  FactoryEntry* LookUpCID(const qvID& cid);
  FactoryEntry* LookUpContractID(const char* contractId);
  FactoryEntry* LookUp(const qvID* cid, const char* contractId);
  FactoryEntry* NewEntry(const qvID& cid, int32 typeIndex);
  bool PutCID(FactoryEntry* entry);
  bool MapContractID(const char* contractId, FactoryEntry* entry);
  void RemoveCID(const qvID& cid);
  // Queues the entry's objects, and its parents', for release.
  void DropEntry(FactoryEntry* entry);
  void ReleaseLater(qvIBase* object);
  // Releases what was queued; called without the monitor.
  void ReleasePending();

  // The entry for `cid` (or `contractId`) and its factory; *found tells
  // whether an entry exists.
  qvresult FactoryFor(const qvID* cid, const char* contractId, qvIFactory** out, bool* found);
  qvresult CreateFor(const qvID* cid, const char* contractId, qvIBase* outer, const qvID& iid,
                     void** out);
  qvresult ServiceFor(const qvID* cid, const char* contractId, const qvID& iid, void** out);
  qvresult IsServiceInstantiatedFor(const qvID* cid, const char* contractId, const qvID& iid,
                                    bool* out);
  qvresult RegisterServiceFor(const qvID* cid, const char* contractId, qvIBase* service);
  qvresult UnregisterServiceFor(const qvID* cid, const char* contractId);
  static uint32 CollectContractIDService(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg);
  static uint32 CollectCIDService(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg);
  qvresult SnapshotCIDs(qvIBidirectionalEnumerator** out);
  qvresult SnapshotContractIDs(qvIBidirectionalEnumerator** out);

  // Type table (component_loaders.cpp).
  bool CreateTypeTable();
  void ReleaseTypeTable();
  qvresult AddType(const char* type, int32* index);
  int32 TypeIndexOf(const char* type);  // -1 when unknown; monitor held
  const char* TypeText(int32 index);
  qvresult LoaderFor(int32 index, qvIModuleLoader** out);
  qvresult AddCategoryLoaders();

  // File records (component_file_records.cpp); the monitor must be held.
  bool CreateFileRecords();
  void FinishFileRecords();
  // Runs `body(location)` on the file's location text under the monitor,
  // while the manager is usable.
  template <class Body>
  qvresult WithFileRecordLocation(qvIFile* file, Body body);

  WeakReferenceProxy* m_proxy = nullptr;
  int32 m_refCount = 0;
  qvHashTable m_cidTable;
  bool m_cidTableReady = false;
  qvHashTable m_contractTable;
  bool m_contractTableReady = false;
  KEL_Monitor* m_monitor = nullptr;
  qvIModuleLoader* m_nativeLoader = nullptr;
  qvIModuleLoader* m_staticLoader = nullptr;
  qvIFile* m_componentsDir = nullptr;
  uint32 m_componentsPathLength = 0;
  qvIFile* m_runtimeComponentsDir = nullptr;
  uint32 m_runtimeComponentsPathLength = 0;
  qvIFile* m_registryFile = nullptr;
  int32 m_state = kRunning;
  bool m_ready = false;
  TypeRow* m_types = nullptr;
  uint32 m_typeCount = 0;
  uint32 m_typeCapacity = 0;
  bool m_registryDirty = false;
  qvHashTable m_fileRecords;
  bool m_fileRecordsReady = false;
  Arena m_arena{"component manager"};
  PendingRelease* m_pending = nullptr;

  friend struct ComponentTables;
  friend struct FileRecordTable;
};

}  // namespace kelcore
