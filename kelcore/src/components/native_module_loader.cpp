/*
 * Finds, loads and registers module libraries, keeping one Library record per location text in a
 * hash table. Registration and GetFactory follow the same path: get the record, let Load map the
 * file, let ModuleOf call its entry point once a module is needed, then call that module. Modules
 * that put off registration wait on a deferred list until RegisterDeferredComponents. The monitor
 * guards the table, the records' handles and the list, but is left around loading and entry
 * points, so those steps check again after re-entering. Init must supply the component manager
 * first, as ModuleOf fails without it.
 */
#include "components/native_module_loader.h"

#include <prlink.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "kel/components.h"
#include "kel/enumerator.h"
#include "kel/file.h"
#include "kel/memory.h"
#include "runtime/monitor_hold.h"
#include "services/observer_service.h"
#include "strings/string_ops.h"
#include "strings/string_types.h"

namespace kelcore {

namespace {
const uint32 kLibraryTableCapacity = 256;
const char kAutoRegistrationTopic[] = "corix-autoregistration";

// Module file suffixes, tried in this order and compared ignoring case.
const char* const kModuleSuffixes[] = {".dll", ".so", ".shlb", ".dso", ".dylib", ".so.1.0", ".sl", ".dlm"};

// Folds ASCII letters only, so the result does not depend on the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithIgnoringCase(const String& name, const char* suffix) {
  const uint32 length = static_cast<uint32>(strlen(suffix));
  // Without this check the tail pointer would start before the name. For "Foo.DLL" and ".dll" the
  // lengths are 7 and 4, so the comparison starts at offset 3 and matches.
  if (name.Length() < length) return false;
  const char* tail = name.Data() + name.Length() - length;
  for (uint32 i = 0; i < length; ++i)
    if (Lower(tail[i]) != Lower(suffix[i])) return false;
  return true;
}

bool IsModuleFileName(const String& name) {
  for (const char* suffix : kModuleSuffixes)
    if (EndsWithIgnoringCase(name, suffix)) return true;
  return false;
}

// Returns a counted pointer the caller must release, or null when the object is null or lacks the
// interface.
template <class T>
T* Query(qvIBase* object) {
  void* out = nullptr;
  if (!object || KEL_FAILED(object->QueryInterface(T::kIID, &out))) return nullptr;
  return static_cast<T*>(out);
}

// Tells the observers of "corix-autoregistration", with the service manager
// as subject.
void NotifyAutoRegistration(const char* text, const String* leafName) {
  qvIServiceManager* services = nullptr;
  // Notification is optional: without a service manager the observers are skipped and registration
  // goes on.
  if (KEL_FAILED(KEL_GetServices(&services)) || !services) return;
  String narrow(text);
  if (leafName) {
    if (leafName->IsEmpty())
      narrow.Append("(no name)");
    else
      narrow.Append(leafName->Text());
  }
  WString data;
  KEL_StringToWString(narrow.Ptr(), KEL_ENCODING_NATIVE, data.Ptr());
  NotifyThroughObserverService(services, kAutoRegistrationTopic, data.Data());
  services->Release();
}
}  // namespace

// Entry layout and callbacks of the library table. An entry owns its location text and its record,
// and the record owns a reference to its file and module; the deferred list only borrows records.
struct LibraryTable {
  struct Collected {
    qvIModule* m_module;
    Collected* m_next;
  };
  struct Entry {
    // Must stay first, because the callbacks cast between the header and the whole entry.
    qvHashEntryHdr m_hdr;
    char* m_location;  // heap copy
    NativeModuleLoader::Library* m_record;
  };

  // Drops the module and file references but leaves the PRLibrary handle alone, so freeing a
  // record does not unload its library.
  static void FreeRecord(NativeModuleLoader::Library* record) {
    if (!record) return;
    if (record->m_module) record->m_module->Release();
    if (record->m_file) record->m_file->Release();
    delete record;
  }
  static bool Init(qvHashTable*, qvHashEntryHdr* hdr, const void* key) {
    auto* entry = reinterpret_cast<Entry*>(hdr);
    // The key is copied because callers free their location text soon after the lookup. Returning
    // false reports that the copy failed.
    entry->m_location = CHeapCopy(static_cast<const char*>(key));
    if (!entry->m_location) return false;
    entry->m_record = nullptr;
    return true;
  }
  static void Clear(qvHashTable*, qvHashEntryHdr* hdr) {
    auto* entry = reinterpret_cast<Entry*>(hdr);
    free(entry->m_location);
    FreeRecord(entry->m_record);
    memset(entry, 0, sizeof(*entry));
  }
};

namespace {
const qvHashTableOps kLibraryTableOps = {
    qvHashStockAlloc, qvHashStockFree,     qvHashStubGetKey,   qvHashStockHashString,
    qvHashStubMatchString, qvHashStockMove, LibraryTable::Clear, qvHashStockFinalize,
    LibraryTable::Init,
};
// The stub key and match callbacks read the key through qvHashStubEntry, so m_location has to lie
// where that type keeps m_key.
static_assert(offsetof(LibraryTable::Entry, m_location) == offsetof(qvHashStubEntry, m_key),
              "library entries start like stub entries");
}  // namespace

NativeModuleLoader* NativeModuleLoader::Create() {
  NativeModuleLoader* loader = new (std::nothrow) NativeModuleLoader;
  if (!loader) return nullptr;
  loader->AddRef();
  loader->m_lock = KEL_MonitorCreate();
  // The && keeps the table from being set up without a monitor. On failure Release runs the
  // destructor, which tests both m_librariesReady and m_lock and so copes with a half-built
  // loader.
  loader->m_librariesReady = loader->m_lock && qvHashTableInit(&loader->m_libraries, &kLibraryTableOps, loader,
                                                               sizeof(LibraryTable::Entry), kLibraryTableCapacity);
  if (!loader->m_librariesReady) {
    loader->Release();
    return nullptr;
  }
  return loader;
}

NativeModuleLoader::~NativeModuleLoader() {
  // Only the nodes are deleted here; the records they point to belong to the table and go with it.
  while (m_deferred) {
    Deferred* next = m_deferred->m_next;
    delete m_deferred;
    m_deferred = next;
  }
  if (m_librariesReady) qvHashTableFinish(&m_libraries);
  if (m_lock) KEL_MonitorDestroy(m_lock);
}

qvresult NativeModuleLoader::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvIModuleLoader>(this));
}

qvresult NativeModuleLoader::Init(qvIComponentManager* compMgr, qvIBase*) {
  if (!compMgr) return KEL_E_INVALIDARG;
  m_compMgr = compMgr;
  return KEL_OK;
}

qvresult NativeModuleLoader::OnRegister(const qvID&, const char*, const char*, const char*, const char*, bool,
                                        bool) {
  return KEL_OK;
}

// The record returned is borrowed from the table. It stays valid after the lock is left, but only
// until RemoveLibrary takes its location out.
NativeModuleLoader::Library* NativeModuleLoader::FindLibrary(const char* location) {
  MonitorHold hold(m_lock);
  auto* entry =
      reinterpret_cast<LibraryTable::Entry*>(qvHashTableOperate(&m_libraries, location, qvHashLookup));
  return qvHashEntryIsLive(&entry->m_hdr) ? entry->m_record : nullptr;
}

qvresult NativeModuleLoader::AddLibrary(const char* location, qvIFile* file, Library** out) {
  *out = nullptr;
  MonitorHold hold(m_lock);
  auto* entry = reinterpret_cast<LibraryTable::Entry*>(qvHashTableOperate(&m_libraries, location, qvHashAdd));
  if (!entry) return KEL_E_OUTOFMEMORY;
  // A location already in the table keeps its record and its first file; the file passed now is
  // then ignored. That also settles the race when two threads miss in FindLibrary and both come
  // here.
  if (!entry->m_record) {
    entry->m_record = new (std::nothrow) Library{file, nullptr, nullptr, this};
    if (!entry->m_record) {
      // An entry without a record must not stay behind, since FindLibrary would then see a live
      // entry holding null.
      qvHashTableRawRemove(&m_libraries, &entry->m_hdr);
      return KEL_E_OUTOFMEMORY;
    }
    if (file) file->AddRef();
  }
  *out = entry->m_record;
  return KEL_OK;
}

qvresult NativeModuleLoader::FindOrMakeLibrary(const char* location, qvIFile* file, Library** out) {
  *out = FindLibrary(location);
  if (*out) return KEL_OK;
  qvIFile* made = nullptr;
  // GetFactory knows only the location text, so the file has to be resolved through the component
  // manager. AddLibrary takes its own reference, which is why the one made here is released
  // afterwards.
  if (!file) {
    qvILegacyComponentManager* manager = Query<qvILegacyComponentManager>(m_compMgr);
    if (!manager) return KEL_E_UNEXPECTED;
    qvresult rv = manager->FileForLocationText(location, &made);
    manager->Release();
    if (KEL_FAILED(rv)) return rv;
    file = made;
  }
  qvresult rv = AddLibrary(location, file, out);
  if (made) made->Release();
  return rv;
}

void NativeModuleLoader::RemoveLibrary(const char* location) {
  MonitorHold hold(m_lock);
  qvHashTableOperate(&m_libraries, location, qvHashRemove);
}

bool NativeModuleLoader::Load(Library* library) {
  MonitorHold hold(m_lock);
  if (library->m_library) return true;
  qvIFile* file = library->m_file;
  if (!file) return false;
  // The extra reference keeps the file alive while the lock is left. Loading can run the library's
  // own start-up code, which should not happen under the monitor.
  file->AddRef();
  hold.Leave();
  PRLibrary* handle = nullptr;
  if (qvILocalFile* local = Query<qvILocalFile>(file)) {
    if (KEL_FAILED(local->Load(&handle))) handle = nullptr;
    local->Release();
  }
  file->Release();
  if (!handle) return false;
  hold.Enter();
  // Two threads may both have loaded the file. The first handle stored stays, and the other thread
  // gives back its own load, so the record accounts for one.
  if (library->m_library)
    PR_UnloadLibrary(handle);  // loaded meanwhile by another thread
  else
    library->m_library = handle;
  return true;
}

// On success the caller owns a reference, besides the one the record keeps. The entry point may
// run in two threads at once, but only the first module stored is kept.
qvresult NativeModuleLoader::ModuleOf(Library* library, qvIModule** out) {
  *out = nullptr;
  if (!m_compMgr) return KEL_E_UNEXPECTED;
  MonitorHold hold(m_lock);
  if (library->m_module) {
    *out = library->m_module;
    (*out)->AddRef();
    return KEL_OK;
  }
  hold.Leave();
  if (!Load(library) || !library->m_file) return KEL_E_FAIL;
  hold.Enter();
  PRLibrary* handle = library->m_library;
  qvIFile* file = library->m_file;
  file->AddRef();
  // The entry point is module code that may call back into the component manager, so it runs
  // without the lock, with handle and file copied beforehand.
  hold.Leave();

  auto entryPoint = reinterpret_cast<qvModuleEntryProc>(PR_FindSymbol(handle, "KEL_Module"));
  if (!entryPoint) {
    file->Release();
    return KEL_E_MODULE_NO_ENTRY;
  }
  qvIModule* module = nullptr;
  qvresult rv = entryPoint(m_compMgr, file, &module);
  file->Release();
  if (KEL_FAILED(rv)) return rv;
  if (!module) return KEL_E_FAIL;

  hold.Enter();
  if (library->m_module) {
    // Another thread kept its module first.
    qvIModule* kept = library->m_module;
    kept->AddRef();
    hold.Leave();
    // The losing module is released outside the lock, since its destructor is module code too.
    module->Release();
    *out = kept;
    return KEL_OK;
  }
  library->m_module = module;  // keeps the entry point's reference
  module->AddRef();
  *out = module;
  return KEL_OK;
}

qvresult NativeModuleLoader::LocationOf(qvIFile* file, char** out) {
  *out = nullptr;
  qvILegacyComponentManager* manager = Query<qvILegacyComponentManager>(m_compMgr);
  if (!manager) return KEL_E_UNEXPECTED;
  qvresult rv = manager->LocationTextForFile(file, out);
  manager->Release();
  return rv;
}

qvresult NativeModuleLoader::SelfRegister(Library* library, const char* location) {
  qvIServiceManager* services = nullptr;
  qvresult rv = KEL_GetServices(&services);
  if (KEL_FAILED(rv)) return rv;
  // Only the presence of the service manager matters here; the reference is given back at once.
  services->Release();
  if (!Load(library)) return KEL_E_FAIL;
  qvIModule* module = nullptr;
  rv = ModuleOf(library, &module);
  if (KEL_FAILED(rv)) return rv;
  rv = module->RegisterSelf(m_compMgr, library->m_file, location, KEL_NATIVE_COMPONENT_TYPE);
  module->Release();
  // The file time is recorded after success and after plain failure alike. A deferred library gets
  // no record, as its registration is still open. If the time cannot be read, 0 is recorded.
  if (rv != KEL_E_REGISTRATION_DEFERRED) {
    int64 modTime = 0;
    library->m_file->GetLastModifiedTime(&modTime);
    if (qvIComponentFileRecords* records = Query<qvIComponentFileRecords>(m_compMgr)) {
      records->RecordFileTime(library->m_file, location, modTime);
      records->Release();
    }
  }
  return rv;
}

// Unregistering is the module's own work, so a library not yet loaded is loaded just to be asked.
qvresult NativeModuleLoader::SelfUnregister(Library* library) {
  if (!Load(library)) return KEL_E_FAIL;
  qvIModule* module = nullptr;
  qvresult rv = ModuleOf(library, &module);
  if (KEL_FAILED(rv)) return rv;
  char* location = nullptr;
  rv = LocationOf(library->m_file, &location);
  if (KEL_SUCCEEDED(rv)) rv = module->UnregisterSelf(m_compMgr, library->m_file, location);
  KEL_Free(location);
  module->Release();
  return rv;
}

void NativeModuleLoader::Defer(Library* library) {
  MonitorHold hold(m_lock);
  // A library is listed once, however often it asks to be deferred; a second node would register
  // it twice in one pass.
  for (Deferred* node = m_deferred; node; node = node->m_next)
    if (node->m_library == library) return;
  Deferred* node = new (std::nothrow) Deferred{library, m_deferred};
  if (node) m_deferred = node;
}

void NativeModuleLoader::Undefer(Library* library) {
  MonitorHold hold(m_lock);
  // Walking by link pointer lets a node be unlinked the same way at the head as in the middle.
  for (Deferred** link = &m_deferred; *link;) {
    Deferred* node = *link;
    if (node->m_library == library) {
      *link = node->m_next;
      delete node;
    } else {
      link = &node->m_next;
    }
  }
}

qvresult NativeModuleLoader::GetFactory(const qvID& cid, const char* location, const char*, qvIFactory** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!location) return KEL_E_POINTER;
  Library* library = nullptr;
  qvresult rv = FindOrMakeLibrary(location, nullptr, &library);
  if (KEL_FAILED(rv)) return rv;
  if (!Load(library)) return KEL_E_FAIL;
  qvIServiceManager* services = nullptr;
  rv = KEL_GetServices(&services);
  if (KEL_FAILED(rv)) return rv;
  services->Release();
  qvIModule* module = nullptr;
  rv = ModuleOf(library, &module);
  if (KEL_FAILED(rv)) return rv;
  // The factory is asked for as qvIFactory, and its reference goes straight to the caller; only
  // the module reference is dropped here.
  rv = module->GetClassObject(m_compMgr, cid, qvIFactory::kIID, reinterpret_cast<void**>(out));
  module->Release();
  return rv;
}

qvresult NativeModuleLoader::AutoRegisterComponents(int32 when, qvIFile* directory) {
  if (!directory) return KEL_E_POINTER;
  return AutoRegisterDirectory(when, directory);
}

// Descends into subdirectories. The result of a single file is ignored, so one bad library does
// not stop the scan, but a subdirectory that fails ends it and its error is returned.
qvresult NativeModuleLoader::AutoRegisterDirectory(int32 when, qvIFile* directory) {
  qvIEnumerator* entries = nullptr;
  qvresult rv = directory->GetDirectoryEntries(&entries);
  if (KEL_FAILED(rv)) return rv;
  if (!entries) return KEL_E_FAIL;
  for (;;) {
    bool more = false;
    rv = entries->HasMoreElements(&more);
    if (KEL_FAILED(rv) || !more) break;
    qvIBase* element = nullptr;
    rv = entries->GetNext(&element);
    if (KEL_FAILED(rv)) break;
    qvIFile* file = Query<qvIFile>(element);
    if (element) element->Release();
    // Entries that are not files are passed over; the element's reference has already been
    // released.
    if (!file) continue;
    bool isDirectory = false;
    if (KEL_SUCCEEDED(file->IsDirectory(&isDirectory)) && isDirectory) {
      rv = AutoRegisterDirectory(when, file);
    } else {
      bool registered = false;
      AutoRegisterComponent(when, file, &registered);
    }
    file->Release();
    if (KEL_FAILED(rv)) break;
  }
  entries->Release();
  return rv;
}

qvresult NativeModuleLoader::AutoRegisterComponent(int32, qvIFile* file, bool* registered) {
  if (!registered) return KEL_E_POINTER;
  *registered = false;
  if (!file) return KEL_E_POINTER;
  String leaf;
  qvresult rv = file->GetNativeLeafName(leaf.Ptr());
  if (KEL_FAILED(rv)) return rv;
  // Other files are no error: the answer is KEL_OK with registered left false.
  if (!IsModuleFileName(leaf)) return KEL_OK;

  char* location = nullptr;
  rv = LocationOf(file, &location);
  if (KEL_FAILED(rv)) return rv;
  Library* library = FindLibrary(location);
  if (library) {
    int64 modTime = 0;
    // Starts as true so that doubt leads to registering again: an unreadable time, no records
    // interface or a failed query all count as changed. Only a clear "unchanged" skips the work,
    // and then the file is reported as registered.
    bool changed = true;
    if (KEL_SUCCEEDED(file->GetLastModifiedTime(&modTime))) {
      if (qvIComponentFileRecords* records = Query<qvIComponentFileRecords>(m_compMgr)) {
        if (KEL_FAILED(records->FileChangedSince(file, location, modTime, &changed))) changed = true;
        records->Release();
      }
    }
    if (!changed) {
      KEL_Free(location);
      *registered = true;
      return KEL_OK;
    }
    NotifyAutoRegistration("Registering native component ", &leaf);
    MonitorHold hold(m_lock);
    const bool loaded = library->m_library != nullptr;
    hold.Leave();
    if (loaded) {
      // A changed library can only be registered again once its module
      // agrees to be unloaded.
      qvIModule* module = nullptr;
      rv = ModuleOf(library, &module);
      bool canUnload = false;
      if (KEL_SUCCEEDED(rv)) {
        rv = module->CanUnload(m_compMgr, &canUnload);
        module->Release();
      }
      // A refusal that comes with a success code is turned into KEL_E_FAIL. A GenericModule
      // answers with that code itself, so its changed file is not registered again while the
      // module is loaded.
      if (KEL_SUCCEEDED(rv) && !canUnload) rv = KEL_E_FAIL;
      if (KEL_FAILED(rv)) {
        KEL_Free(location);
        return rv;
      }
      hold.Enter();
      qvIModule* dropped = library->m_module;
      library->m_module = nullptr;
      PRLibrary* handle = library->m_library;
      const bool unloaded = handle && PR_UnloadLibrary(handle) == PR_SUCCESS;
      if (unloaded) library->m_library = nullptr;
      hold.Leave();
      if (dropped) dropped->Release();
      if (!unloaded) {
        KEL_Free(location);
        return KEL_E_FAIL;
      }
    }
  } else {
    rv = AddLibrary(location, file, &library);
    if (KEL_FAILED(rv)) {
      KEL_Free(location);
      return KEL_E_OUTOFMEMORY;
    }
  }

  rv = SelfRegister(library, location);
  KEL_Free(location);
  // Deferral counts as registered for the caller, with the rest left to
  // RegisterDeferredComponents. Any other failure is reported as KEL_E_CLASS_NOT_REGISTERED,
  // whatever the module returned.
  if (rv == KEL_E_REGISTRATION_DEFERRED) {
    Defer(library);
    *registered = true;
    return KEL_OK;
  }
  if (KEL_FAILED(rv)) return KEL_E_CLASS_NOT_REGISTERED;
  *registered = true;
  return KEL_OK;
}

qvresult NativeModuleLoader::AutoUnregisterComponent(int32, qvIFile* file, bool* unregistered) {
  if (!unregistered) return KEL_E_POINTER;
  *unregistered = false;
  if (!file) return KEL_E_POINTER;
  char* location = nullptr;
  qvresult rv = LocationOf(file, &location);
  if (KEL_FAILED(rv)) return rv;
  NotifyAutoRegistration("Unregistering native component", nullptr);
  Library* library = nullptr;
  rv = FindOrMakeLibrary(location, file, &library);
  if (KEL_SUCCEEDED(rv)) rv = SelfUnregister(library);
  if (KEL_SUCCEEDED(rv)) {
    // Undefer must come before RemoveLibrary: the deferred node borrows the record that removal
    // frees, and would be left pointing at freed memory.
    Undefer(library);
    RemoveLibrary(location);
    if (qvIComponentFileRecords* records = Query<qvIComponentFileRecords>(m_compMgr)) {
      records->ForgetFile(file, nullptr);
      records->Release();
    }
    *unregistered = true;
  }
  KEL_Free(location);
  return rv;
}

qvresult NativeModuleLoader::RegisterDeferredComponents(int32, bool* registered) {
  if (!registered) return KEL_E_POINTER;
  *registered = false;
  MonitorHold hold(m_lock);
  // The whole list is taken in one step, so SelfRegister can run module code without the lock
  // while other threads defer more libraries.
  Deferred* list = m_deferred;
  m_deferred = nullptr;
  hold.Leave();
  // Newest first, which is from the last deferred to the first; those still
  // put off go back on the list in the same order.
  Deferred* keep = nullptr;
  Deferred** keepTail = &keep;
  while (list) {
    Deferred* node = list;
    list = node->m_next;
    node->m_next = nullptr;
    qvresult rv = SelfRegister(node->m_library, nullptr);
    // Only a repeated deferral keeps its node. With C, B, A listed and B put off again, keep holds
    // B; if D was deferred meanwhile, the list ends as D, B.
    if (rv == KEL_E_REGISTRATION_DEFERRED) {
      *keepTail = node;
      keepTail = &node->m_next;
      continue;
    }
    if (KEL_SUCCEEDED(rv)) *registered = true;
    delete node;
  }
  hold.Enter();
  // Records deferred meanwhile are newer and go in front.
  Deferred** tail = &m_deferred;
  while (*tail) tail = &(*tail)->m_next;
  *tail = keep;
  return KEL_OK;
}

// Collects the modules under the lock, then calls them without it. At shutdown the record's
// reference moves to the list, so the Release below gives up the loader's hold; at other times the
// list has its own reference and the record keeps the module. Library handles are not touched.
qvresult NativeModuleLoader::UnloadAll(int32 when) {
  // Modules are asked, and at shutdown dropped, without the table's lock.
  struct Walk {
    int32 when;
    LibraryTable::Collected* modules;
  } walk = {when, nullptr};
  MonitorHold hold(m_lock);
  qvHashTableEnumerate(
      &m_libraries,
      [](qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) -> uint32 {
        auto* w = static_cast<Walk*>(arg);
        Library* library = reinterpret_cast<LibraryTable::Entry*>(hdr)->m_record;
        if (!library || !library->m_module) return qvHashNext;
        auto* node = new (std::nothrow) LibraryTable::Collected{library->m_module, w->modules};
        // When memory runs out the module is skipped and stays with its record, and the walk goes
        // on.
        if (!node) return qvHashNext;
        if (w->when == KEL_LOADER_WHEN_SHUTDOWN)
          library->m_module = nullptr;  // the reference moves to the list
        else
          node->m_module->AddRef();
        w->modules = node;
        return qvHashNext;
      },
      &walk);
  hold.Leave();
  while (walk.modules) {
    LibraryTable::Collected* next = walk.modules->m_next;
    bool canUnload = false;
    walk.modules->m_module->CanUnload(m_compMgr, &canUnload);
    walk.modules->m_module->Release();
    delete walk.modules;
    walk.modules = next;
  }
  return KEL_OK;
}

}  // namespace kelcore
