/*
 * Turns location keys into file objects. A request goes first to a cache, then to the registered
 * providers in their order of registration, and last to the service's own key table, so a provider
 * can override a built-in location; answers marked persistent are cached for the next request. The
 * cache keeps clones and hands out clones, which keeps callers from changing each other's files.
 * One instance, held in g_service, serves the process: DirectoryServiceStartup must succeed before
 * providers are registered by contract ID or the component constructor is used, and
 * DirectoryServiceShutdown gives the instance up.
 */
#include "services/directory_service.h"

#include <shlobj.h>
#include <string.h>

#include <new>
#include <string>

#include "services/app_file_locations.h"
#include "services/atom_table.h"
#include "kel/enumerator.h"
#include "kel/memory.h"
#include "services/location_files.h"
#include "runtime/mutex_hold.h"
#include "strings/string_ops.h"
#include "services/system_locations.h"
#include "collections/union_enumerator.h"

namespace kelcore {
namespace {

const uint32 kCacheCapacity = 256;

// What a key of the service's own table stands for.
enum class Location {
  kProgram,     // the program folder
  kComponents,  // the program folder, then "components"
  kRegistry,    // ... then "components", then "compreg.dat"
  kWenkRegistry,
  kVytComponents,  // the answer for "VytD", then "components"
  kDriveRoot,
  kTemp,
  kWorkingFolder,
  kSystem,
  kWindows,
  kHome,
  kSpecial,  // a shell folder by CSIDL
};

struct KeyRow {
  const char* m_key;
  Location m_location;
  // Read for kSpecial rows alone. The 0 in the other rows is no marker, since CSIDL_DESKTOP is 0
  // too.
  int m_csidl;
};

// "Strt" and "CmStrt" have two rows each; the first of each pair answers.
const KeyRow kKeyRows[] = {
    {"XCurProcD", Location::kProgram, 0},
    {"CurProcD", Location::kProgram, 0},
    {"VytD", Location::kProgram, 0},
    {"ComsD", Location::kComponents, 0},
    {"ComRegF", Location::kRegistry, 0},
    {"WenkRegF", Location::kWenkRegistry, 0},
    {"VytComsD", Location::kVytComponents, 0},
    {"DrvD", Location::kDriveRoot, 0},
    {"TmpD", Location::kTemp, 0},
    {"CurWorkD", Location::kWorkingFolder, 0},
    {"SysD", Location::kSystem, 0},
    {"WinD", Location::kWindows, 0},
    {"Home", Location::kHome, 0},
    {"DeskV", Location::kSpecial, CSIDL_DESKTOP},
    {"Progs", Location::kSpecial, CSIDL_PROGRAMS},
    {"Cntls", Location::kSpecial, CSIDL_CONTROLS},
    {"Prnts", Location::kSpecial, CSIDL_PRINTERS},
    {"Pers", Location::kSpecial, CSIDL_PERSONAL},
    {"Favs", Location::kSpecial, CSIDL_FAVORITES},
    {"Strt", Location::kSpecial, CSIDL_STARTUP},
    {"Rcnt", Location::kSpecial, CSIDL_RECENT},
    {"SndTo", Location::kSpecial, CSIDL_SENDTO},
    {"Buckt", Location::kSpecial, CSIDL_BITBUCKET},
    {"Strt", Location::kSpecial, CSIDL_STARTMENU},
    {"Desk", Location::kSpecial, CSIDL_DESKTOPDIRECTORY},
    {"DeskP", Location::kSpecial, CSIDL_DESKTOPDIRECTORY},
    {"Drivs", Location::kSpecial, CSIDL_DRIVES},
    {"NetW", Location::kSpecial, CSIDL_NETWORK},
    {"netH", Location::kSpecial, CSIDL_NETHOOD},
    {"Fnts", Location::kSpecial, CSIDL_FONTS},
    {"Tmpls", Location::kSpecial, CSIDL_TEMPLATES},
    {"CmStrt", Location::kSpecial, CSIDL_COMMON_STARTMENU},
    {"CmPrgs", Location::kSpecial, CSIDL_COMMON_PROGRAMS},
    {"CmStrt", Location::kSpecial, CSIDL_COMMON_STARTUP},
    {"CmDeskP", Location::kSpecial, CSIDL_COMMON_DESKTOPDIRECTORY},
    {"AppData", Location::kSpecial, CSIDL_APPDATA},
    {"PrntHd", Location::kSpecial, CSIDL_PRINTHOOD},
    {"LocalAppData", Location::kSpecial, CSIDL_LOCAL_APPDATA},
    {"CookD", Location::kSpecial, CSIDL_COOKIES},
    {"ProgF", Location::kSpecial, CSIDL_PROGRAM_FILES},
};
const uint32 kKeyCount = sizeof(kKeyRows) / sizeof(kKeyRows[0]);

// The static atoms of the keys, row by row.
qvIAtom* g_keyAtoms[kKeyCount];

// Gives each row the address of its cell in g_keyAtoms. This must run before RowFor can find
// anything, and both arrays must keep the same order, because a cell's index is also the row's
// index.
void RegisterKeyAtoms() {
  StaticAtomEntry entries[kKeyCount];
  for (uint32 i = 0; i < kKeyCount; ++i) entries[i] = {kKeyRows[i].m_key, &g_keyAtoms[i]};
  AddStaticAtoms(entries, kKeyCount);
}

// Equal keys share one atom, so comparing pointers is enough. The loop stops at the first match:
// "Strt" gives CSIDL_STARTUP and not CSIDL_STARTMENU, so the order of the rows matters. The result
// points into the static table and stays valid after the atom is released.
const KeyRow* RowFor(const char* key) {
  qvIAtom* atom = AtomFor(key);
  if (!atom) return nullptr;
  const KeyRow* row = nullptr;
  for (uint32 i = 0; i < kKeyCount && !row; ++i)
    if (g_keyAtoms[i] == atom) row = &kKeyRows[i];
  atom->Release();
  return row;
}

// Cache entries: a KEL_Alloc copy of the key and a clone of its file.
struct CacheEntry {
  // Must stay the first member: the table deals in qvHashEntryHdr pointers, which the callbacks
  // cast straight to CacheEntry.
  qvHashEntryHdr m_hdr;
  char* m_key;
  qvIFile* m_file;
};

const void* CacheKey(qvHashTable*, qvHashEntryHdr* entry) {
  return reinterpret_cast<CacheEntry*>(entry)->m_key;
}

bool CacheMatch(qvHashTable*, const qvHashEntryHdr* entry, const void* key) {
  return strcmp(reinterpret_cast<const CacheEntry*>(entry)->m_key, static_cast<const char*>(key)) ==
         0;
}

// The entry owns its key copy and one reference to its file; both are given up here, whether a
// single key is removed or the whole table is finished.
void CacheClear(qvHashTable*, qvHashEntryHdr* entry) {
  CacheEntry* e = reinterpret_cast<CacheEntry*>(entry);
  KEL_Free(e->m_key);
  if (e->m_file) e->m_file->Release();
  memset(e, 0, sizeof(*e));
}

const qvHashTableOps kCacheOps = {
    qvHashStockAlloc, qvHashStockFree, CacheKey,   qvHashStockHashString,
    CacheMatch,       qvHashStockMove, CacheClear, qvHashStockFinalize,
    nullptr,
};

qvDirectoryService* g_service = nullptr;

}  // namespace

qvresult qvDirectoryService::Create(qvDirectoryService** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  auto* service = new (std::nothrow) qvDirectoryService;
  if (!service) return KEL_E_OUTOFMEMORY;
  // Taken before Initialize, so that the service has an owner while it is being set up. On failure
  // the Release below destroys the half-built object, which is why the destructor tests each
  // member first.
  service->AddRef();
  qvresult rv = service->Initialize();
  if (rv < 0) {
    service->Release();
    return rv;
  }
  *out = service;
  return KEL_OK;
}

qvresult qvDirectoryService::Initialize() {
  m_cacheLock = KEL_MutexCreate();
  if (!m_cacheLock) return KEL_E_OUTOFMEMORY;
  m_cacheExists =
      qvHashTableInit(&m_cache, &kCacheOps, nullptr, sizeof(CacheEntry), kCacheCapacity);
  if (!m_cacheExists) return KEL_E_OUTOFMEMORY;
  // Has to come before the first lookup of a built-in key, which compares against these atoms.
  RegisterKeyAtoms();
  m_appProvider = new (std::nothrow) AppFileLocationProvider(this);
  if (!m_appProvider) return KEL_E_OUTOFMEMORY;
  m_appProvider->AddRef();
  qvresult rv = RegisterProvider(m_appProvider);
  m_appProvider->Release();
  return rv < 0 ? KEL_E_FAIL : KEL_OK;
}

qvDirectoryService::~qvDirectoryService() {
  // The provider was given a pointer to this service, so it is told to let go before the service
  // disappears. This comes ahead of the loop, because releasing the list's reference may free the
  // provider.
  if (m_appProvider) m_appProvider->Detach();
  for (qvIBase* provider : m_providers) provider->Release();
  if (m_cacheExists) qvHashTableFinish(&m_cache);
  if (m_cacheLock) KEL_MutexDestroy(m_cacheLock);
}

qvresult qvDirectoryService::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvIProperties>(this),
                          Iface<qvIDirectoryService>(this), Iface<qvIDirectoryListProvider>(this),
                          IfaceAs<qvIDirectoryListProvider>(qvIDirectoryProvider::kIID, this));
}

// Nothing is left to do here, since Create runs Initialize before it hands out the object.
qvresult qvDirectoryService::Init() { return KEL_OK; }

qvresult qvDirectoryService::RegisterProvider(qvIDirectoryProvider* provider) {
  if (!provider) return KEL_E_FAIL;
  return Guarded([&] {
    qvIBase* base = provider;
    // The reference is taken after push_back, so an exception from a failed allocation leaves no
    // reference behind. Duplicates are not filtered: a provider registered twice is asked twice
    // and needs two calls to UnregisterProvider.
    m_providers.push_back(base);
    base->AddRef();
    return KEL_OK;
  });
}

qvresult qvDirectoryService::UnregisterProvider(qvIDirectoryProvider* provider) {
  if (!provider) return KEL_E_FAIL;
  qvIBase* base = provider;
  for (auto it = m_providers.begin(); it != m_providers.end(); ++it) {
    // Compares plain pointers, so the caller must pass the same interface pointer that it
    // registered.
    if (*it == base) {
      // Taken off the list before the release, so that the list never holds a pointer to a freed
      // provider.
      m_providers.erase(it);
      base->Release();
      return KEL_OK;
    }
  }
  return KEL_E_FAIL;
}

qvIFile* qvDirectoryService::CachedFile(const char* key) {
  MutexHold hold(m_cacheLock);
  auto* entry = reinterpret_cast<CacheEntry*>(qvHashTableOperate(&m_cache, key, qvHashLookup));
  if (!qvHashEntryIsLive(&entry->m_hdr)) return nullptr;
  // The reference is added while the lock is held; otherwise Undefine on another thread could free
  // the file between the lookup and the return. The caller owns this reference.
  entry->m_file->AddRef();
  return entry->m_file;
}

// The first provider that succeeds with a non-null file wins. The flag is set back to true before
// each one is asked, so that a provider that cleared it and then failed does not affect the next
// answer.
qvresult qvDirectoryService::FileFromProviders(const char* key, bool* persistent, qvIFile** out) {
  // A snapshot, so that a provider may register another while it answers.
  const std::vector<qvIBase*> providers = m_providers;
  for (qvIBase* base : providers) {
    InterfacePtr<qvIDirectoryProvider> provider;
    if (base->QueryInterface(qvIDirectoryProvider::kIID,
                             reinterpret_cast<void**>(provider.Receive())) < 0 ||
        !provider)
      continue;
    *persistent = true;
    InterfacePtr<qvIFile> file;
    if (provider->GetFile(key, persistent, file.Receive()) >= 0 && file) {
      *out = file.Detach();
      return KEL_OK;
    }
  }
  *persistent = true;
  InterfacePtr<qvIFile> file;
  // The service's own table comes last, and only when no provider knew the key.
  if (GetFile(key, persistent, file.Receive()) >= 0 && file) {
    *out = file.Detach();
    return KEL_OK;
  }
  return KEL_E_FAIL;
}

// Joins the lists of several providers. A provider that fails or gives no list is passed over, one
// that returns KEL_S_DIRECTORY_LIST_CONTINUE lets the walk go on, and any other success ends it.
// If the first returns list A with that code and the second returns list B with KEL_OK, the result
// joins A and B and a third provider is not asked.
qvresult qvDirectoryService::ListFromProviders(const char* key, qvIEnumerator** out) {
  InterfacePtr<qvIEnumerator> all;
  // Asks one provider; false when the walk ends with it.
  auto ask = [&](qvIDirectoryListProvider* provider) {
    InterfacePtr<qvIEnumerator> list;
    const qvresult rv = provider->GetFiles(key, list.Receive());
    if (rv < 0 || !list) return true;
    InterfacePtr<qvIEnumerator> both;
    // The joined list replaces the earlier one only on success, so a failure here keeps what was
    // already collected.
    if (NewUnionEnumerator(all.Get(), list.Get(), both.Receive()) >= 0) all = both;
    return rv == KEL_S_DIRECTORY_LIST_CONTINUE;
  };
  const std::vector<qvIBase*> providers = m_providers;
  for (qvIBase* base : providers) {
    InterfacePtr<qvIDirectoryListProvider> provider;
    if (base->QueryInterface(qvIDirectoryListProvider::kIID,
                             reinterpret_cast<void**>(provider.Receive())) < 0 ||
        !provider)
      continue;
    if (!ask(provider.Get())) break;
  }
  // The service's own GetFiles has no lists to offer, so a key that no provider answers ends in
  // KEL_E_FAIL.
  if (!all) ask(this);
  if (!all) return KEL_E_FAIL;
  *out = all.Detach();
  return KEL_OK;
}

qvresult qvDirectoryService::Get(const char* key, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!key) return KEL_E_INVALIDARG;
  return Guarded([&]() -> qvresult {
    // Adopt takes over the reference that CachedFile added. The caller gets a clone, so appending
    // to it or changing it leaves the cached file as it was.
    if (auto cached = InterfacePtr<qvIFile>::Adopt(CachedFile(key))) {
      InterfacePtr<qvIFile> clone;
      qvresult rv = cached->Clone(clone.Receive());
      if (rv < 0) return rv;
      return clone ? clone->QueryInterface(iid, out) : KEL_E_FAIL;
    }
    if (iid == qvIEnumerator::kIID) {
      InterfacePtr<qvIEnumerator> list;
      qvresult rv = ListFromProviders(key, list.Receive());
      if (rv < 0) return rv;
      return list->QueryInterface(iid, out);
    }
    bool persistent = true;
    InterfacePtr<qvIFile> file;
    qvresult rv = FileFromProviders(key, &persistent, file.Receive());
    if (rv < 0) return rv;
    // The result is ignored on purpose: if the key cannot be stored, or was stored in the
    // meantime, the file in hand is still a good answer. Set keeps a clone, so this file remains
    // the caller's own.
    if (persistent) Set(key, file.Get());
    return file->QueryInterface(iid, out);
  });
}

qvresult qvDirectoryService::GetLocation(const char* key, qvIFile** out) {
  return Get(key, qvIFile::kIID, reinterpret_cast<void**>(out));
}

// Adds a key but never replaces one: a key that is already cached gives KEL_E_FAIL and must go
// through Undefine first.
qvresult qvDirectoryService::Set(const char* key, qvIBase* value) {
  if (!key || !value) return KEL_E_FAIL;
  return Guarded([&]() -> qvresult {
    InterfacePtr<qvIFile> file;
    if (value->QueryInterface(qvIFile::kIID, reinterpret_cast<void**>(file.Receive())) < 0 || !file)
      return KEL_E_FAIL;
    // The clone and the key copy are made before the lock is taken, so neither the file's code nor
    // the allocation runs under it.
    InterfacePtr<qvIFile> clone;
    if (file->Clone(clone.Receive()) < 0 || !clone) return KEL_E_FAIL;
    char* copy = HeapCopy(key, kMeasure);
    if (!copy) return KEL_E_OUTOFMEMORY;

    MutexHold hold(m_cacheLock);
    // Lookup and add share one hold of the lock, so two threads cannot both find the key absent
    // and add it.
    auto* found = reinterpret_cast<CacheEntry*>(qvHashTableOperate(&m_cache, key, qvHashLookup));
    if (qvHashEntryIsLive(&found->m_hdr)) {
      KEL_Free(copy);
      return KEL_E_FAIL;
    }
    auto* entry = reinterpret_cast<CacheEntry*>(qvHashTableOperate(&m_cache, key, qvHashAdd));
    if (!entry) {
      KEL_Free(copy);
      return KEL_E_FAIL;
    }
    // Filled in before the lock is released, because CacheMatch compares m_key in any later
    // lookup. From here on CacheClear frees both values.
    entry->m_key = copy;
    entry->m_file = clone.Detach();
    return KEL_OK;
  });
}

// Really resolves the key, so it may call providers and fill the cache. A key that cannot be
// resolved is reported as false with KEL_OK.
qvresult qvDirectoryService::Has(const char* key, bool* out) {
  if (!out) return KEL_E_POINTER;
  *out = false;
  InterfacePtr<qvIFile> file;
  if (Get(key, qvIFile::kIID, reinterpret_cast<void**>(file.Receive())) < 0) return KEL_OK;
  *out = static_cast<bool>(file);
  return KEL_OK;
}

// Removes only the cached answer, through CacheClear; the next Get asks the providers and the
// table again. A key that is not cached gives KEL_E_FAIL, even if it could be resolved.
qvresult qvDirectoryService::Undefine(const char* key) {
  if (!key) return KEL_E_FAIL;
  MutexHold hold(m_cacheLock);
  auto* entry = reinterpret_cast<CacheEntry*>(qvHashTableOperate(&m_cache, key, qvHashLookup));
  if (!qvHashEntryIsLive(&entry->m_hdr)) return KEL_E_FAIL;
  qvHashTableOperate(&m_cache, key, qvHashRemove);
  return KEL_OK;
}

qvresult qvDirectoryService::GetKeys(uint32*, char***) { return KEL_E_NOTIMPL; }

qvresult qvDirectoryService::GetProgramFolder(qvIFile** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return Guarded([&]() -> qvresult {
    InterfacePtr<qvIFile> bin;
    // Lets a provider or an earlier Set move the program folder. The key must not get a kProgram
    // row in kKeyRows: an unanswered request would then come back to this method without end. As
    // it stands, the lookup fails and the executable's folder is used.
    if (GetLocation("QrbBinD", bin.Receive()) >= 0 && bin) {
      *out = bin.Detach();
      return KEL_OK;
    }
    std::wstring path;
    qvresult rv = ExecutableFolderPath(path);
    if (rv < 0) return rv;
    return NewLocationFile(path, false, out);
  });
}

// Locations below another folder are built from that folder's file and return directly; the others
// fill in path and share the last lines.
qvresult qvDirectoryService::SystemLocation(const char* key, qvIFile** out) {
  const KeyRow* row = RowFor(key);
  if (!row) return KEL_E_FAIL;
  InterfacePtr<qvIFile> base;
  std::wstring path;
  qvresult rv = KEL_OK;
  switch (row->m_location) {
    case Location::kProgram:
      return GetProgramFolder(out);
    case Location::kComponents:
    case Location::kRegistry:
    case Location::kWenkRegistry: {
      rv = GetProgramFolder(base.Receive());
      if (rv < 0) return rv;
      // The list ends at the first null, so the third element must stay null. "ComsD" appends
      // "components" alone, while "ComRegF" appends "components" and then "compreg.dat".
      const char16* names[] = {L"components", nullptr, nullptr};
      if (row->m_location == Location::kRegistry) names[1] = L"compreg.dat";
      if (row->m_location == Location::kWenkRegistry) names[1] = L"wenk.dat";
      return CloneWithNames(base.Get(), names, out);
    }
    case Location::kVytComponents:
      // Asked for by key and not through GetProgramFolder, so that a provider's own answer for
      // "VytD" moves this folder along with it.
      rv = GetLocation("VytD", base.Receive());
      if (rv < 0) return rv;
      return CloneWithName(base.Get(), L"components", out);
    case Location::kDriveRoot:
      rv = WindowsDriveRootPath(path);
      break;
    case Location::kTemp:
      rv = TempFolderPath(path);
      break;
    case Location::kWorkingFolder:
      rv = WorkingFolderPath(path);
      break;
    case Location::kSystem:
      rv = SystemFolderPath(path);
      break;
    case Location::kWindows:
      rv = WindowsFolderPath(path);
      break;
    case Location::kHome:
      rv = HomeFolderPath(path);
      break;
    case Location::kSpecial:
      rv = SpecialFolderPath(row->m_csidl, path);
      break;
  }
  if (rv < 0) return rv;
  return NewLocationFile(path, true, out);
}

qvresult qvDirectoryService::GetFile(const char* key, bool* persistent, qvIFile** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // Answers from the table may be cached. The pointer is optional here.
  if (persistent) *persistent = true;
  if (!key) return KEL_E_INVALIDARG;
  return Guarded([&] { return SystemLocation(key, out); });
}

qvresult qvDirectoryService::GetFiles(const char*, qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL_E_FAIL;
}

// The new service is complete before the global changes, so a failed start leaves an earlier
// instance in place. The earlier one is released last, when DirectoryService already returns its
// successor.
qvresult DirectoryServiceStartup() {
  qvDirectoryService* service = nullptr;
  qvresult rv = qvDirectoryService::Create(&service);
  if (rv < 0) return rv;
  qvDirectoryService* previous = g_service;
  g_service = service;
  if (previous) previous->Release();
  return KEL_OK;
}

void DirectoryServiceShutdown() {
  qvDirectoryService* service = g_service;
  // Cleared before the release, so that code run by the destructor finds no service instead of one
  // being destroyed. A second call does nothing.
  g_service = nullptr;
  if (service) service->Release();
}

// Returns a borrowed pointer without adding a reference; it is null before start-up and after
// shutdown.
qvDirectoryService* DirectoryService() { return g_service; }

// Registers the providers in the order of the list, behind the one that Initialize added, and they
// are asked in that order. Null IDs and services that cannot be had are skipped, so one missing
// component does not keep the rest from being registered.
qvresult RegisterDirectoryProviders(qvIServiceManager* services, const char* const* contractIds,
                                    uint32 count) {
  qvDirectoryService* service = g_service;
  if (!service) return KEL_E_NOT_INITIALIZED;
  if (!services || !contractIds) return KEL_OK;
  for (uint32 i = 0; i < count; ++i) {
    if (!contractIds[i]) continue;
    InterfacePtr<qvIDirectoryProvider> provider;
    if (services->GetServiceByContractID(contractIds[i], qvIDirectoryProvider::kIID,
                                         reinterpret_cast<void**>(provider.Receive())) < 0 ||
        !provider)
      continue;
    service->RegisterProvider(provider.Get());
  }
  return KEL_OK;
}

// Creates nothing: each caller gets a reference to the one shared instance.
qvresult DirectoryServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  if (!g_service) return KEL_E_NOT_INITIALIZED;
  return g_service->QueryInterface(iid, out);
}

}  // namespace kelcore
