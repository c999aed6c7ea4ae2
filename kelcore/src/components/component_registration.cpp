// Registration of factories in memory and of module locations, and their
// removal.
#include <cstring>

#include "components/component_manager.h"
#include "kel/memory.h"
#include "runtime/monitor_hold.h"

namespace kelcore {

namespace {
// Folds only A to Z, so other bytes must match exactly, and both texts must be non-null. The
// difference test comes before the end test: "ab" against "abc" compares 0 with 'c' at the third
// step and gives false without reading further.
bool EqualsIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

struct FactoryMatch {
  const qvID* cid;
  qvIFactory* factory;
};

struct LocationMatch {
  const qvID* cid;
  const char* location;
};

// An entry without a location, such as an in-memory factory, never matches.
bool HasLocation(const FactoryEntry* entry, const char* location) {
  return entry->m_location && EqualsIgnoringCase(entry->m_location, location);
}
}  // namespace

qvresult ComponentManager::RegisterFactory(const qvID& cid, const char* className, const char* contractId,
                                           qvIFactory* factory) {
  return RegisterFactory(cid, className, contractId, factory, true);
}

// With replace set, the new entry goes in front of the old one and keeps it as m_parent instead of
// releasing it. Registering F1 and then F2 for one class leaves the table pointing at F2's entry
// with F1's behind it; removing the class later drops both.
qvresult ComponentManager::RegisterFactory(const qvID& cid, const char*, const char* contractId,
                                           qvIFactory* factory, bool replace) {
  if (!factory) return KEL_E_POINTER;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  FactoryEntry* old = LookUpCID(cid);
  if (old && !replace) return KEL_E_FACTORY_EXISTS;
  FactoryEntry* entry = NewEntry(cid, kTypeInMemory);
  if (!entry) return KEL_E_OUTOFMEMORY;
  entry->m_parent = old;
  if (!PutCID(entry)) return KEL_E_OUTOFMEMORY;
  // The factory's reference is taken once the entry is in the table, so the failures above leave
  // its count untouched.
  entry->m_factory = factory;
  factory->AddRef();
  if (contractId && !MapContractID(contractId, entry)) return KEL_E_OUTOFMEMORY;
  return KEL_OK;
}

// An existing entry is changed in place rather than stacked as in RegisterFactory, so contract IDs
// already mapped to it follow to the new location.
qvresult ComponentManager::RegisterComponentOfType(const qvID& cid, const char*, const char* contractId,
                                                   qvIFile* file, const char* location, bool replace, bool,
                                                   const char* type) {
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  // An empty contract ID counts as none, so nothing gets mapped under the empty text.
  if (contractId && !*contractId) contractId = nullptr;
  FactoryEntry* entry = LookUpCID(cid);
  if (entry && !replace) return KEL_E_FACTORY_EXISTS;

  char* computed = nullptr;
  if (!location) {
    rv = LocationTextForFile(file, &computed);
    if (KEL_FAILED(rv)) return rv;
    location = computed;
  }
  // A null or empty type means type index 0.
  const int32 typeIndex = (!type || !*type) ? 0 : TypeIndexOf(type);
  qvIModuleLoader* loader = nullptr;
  // The loader itself is not needed here. The call checks that the type has one before the entry
  // is touched, and its reference is given back at once.
  rv = LoaderFor(typeIndex, &loader);
  if (KEL_SUCCEEDED(rv)) loader->Release();
  // The entry outlives the caller's text, so it gets an arena copy. The copy must come before
  // computed is freed, because location may point at that buffer.
  const char* stored = KEL_SUCCEEDED(rv) ? m_arena.CopyText(location, static_cast<uint32>(strlen(location)))
                                         : nullptr;
  KEL_Free(computed);
  if (KEL_FAILED(rv)) return rv;
  if (!stored) return KEL_E_OUTOFMEMORY;

  if (entry) {
    // An in-memory factory cannot be turned into a location entry; the call fails and leaves it as
    // it was.
    if (entry->m_typeIndex == kTypeInMemory) return KEL_E_INVALIDARG;
    entry->m_location = stored;
    entry->m_typeIndex = typeIndex;
  } else {
    entry = NewEntry(cid, typeIndex);
    if (!entry) return KEL_E_OUTOFMEMORY;
    entry->m_location = stored;
    m_registryDirty = true;
    if (!PutCID(entry)) return KEL_E_OUTOFMEMORY;
  }
  if (contractId && !MapContractID(contractId, entry)) return KEL_E_OUTOFMEMORY;
  return KEL_OK;
}

qvresult ComponentManager::RegisterComponent(const qvID& cid, const char* className, const char* contractId,
                                             const char* location, bool replace, bool persist) {
  return RegisterComponentOfType(cid, className, contractId, nullptr, location, replace, persist,
                                 KEL_NATIVE_COMPONENT_TYPE);
}

qvresult ComponentManager::RegisterComponentFile(const qvID& cid, const char* className, const char* contractId,
                                                 qvIFile* file, bool replace, bool persist) {
  char* location = nullptr;
  qvresult rv = LocationTextForFile(file, &location);
  if (KEL_FAILED(rv)) return rv;
  rv = RegisterComponentOfType(cid, className, contractId, file, location, replace, persist,
                               KEL_NATIVE_COMPONENT_TYPE);
  // The registration made its own copy of the text, so the buffer can go whatever the result.
  KEL_Free(location);
  return rv;
}

// Passes replace as true, so an existing location for the class is overwritten instead of refused.
// A null type becomes the native one, and a null location is worked out from the file.
qvresult ComponentManager::RegisterFactoryLocation(const qvID& cid, const char* className, const char* contractId,
                                                   qvIFile* file, const char* location, const char* type) {
  char* computed = nullptr;
  if (!location) {
    qvresult rv = LocationTextForFile(file, &computed);
    if (KEL_FAILED(rv)) return rv;
    location = computed;
  }
  qvresult rv = RegisterComponentOfType(cid, className, contractId, file, location, true, true,
                                        type ? type : KEL_NATIVE_COMPONENT_TYPE);
  KEL_Free(computed);
  return rv;
}

qvresult ComponentManager::RegisterLibraryComponent(const qvID&, const char*, const char*, const char*, bool,
                                                    bool) {
  return KEL_E_NOTIMPL;
}

// Succeeds only when the class's current entry holds this very factory; an older one kept behind
// it as m_parent does not count.
qvresult ComponentManager::UnregisterFactory(const qvID& cid, qvIFactory* factory) {
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  FactoryMatch match = {&cid, factory};
  // The contract IDs go first. RemoveCID clears m_factory through DropEntry, after which they
  // would no longer match and would stay mapped to an emptied entry.
  qvHashTableEnumerate(
      &m_contractTable,
      [](qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) -> uint32 {
        const auto* m = static_cast<FactoryMatch*>(arg);
        const FactoryEntry* entry = reinterpret_cast<ContractIDTableEntry*>(hdr)->m_entry;
        return entry && entry->m_cid == *m->cid && entry->m_factory == m->factory ? qvHashRemoveEntry
                                                                                   : qvHashNext;
      },
      &match);
  FactoryEntry* entry = LookUpCID(cid);
  if (!entry || entry->m_factory != factory) {
    rv = KEL_E_CLASS_NOT_REGISTERED;
  } else {
    RemoveCID(cid);
    rv = KEL_OK;
  }
  // Removal has only queued the factory and service; they are released once the monitor is left,
  // because their destructors may call back.
  hold.Leave();
  ReleasePending();
  return rv;
}

// Removes mappings whose class ID and location both match, ignoring letter case in the location.
// Unlike UnregisterFactory, it returns KEL_OK even when nothing matched.
qvresult ComponentManager::UnregisterComponent(const qvID& cid, const char* location) {
  if (!location) return KEL_E_POINTER;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  LocationMatch match = {&cid, location};
  qvHashTableEnumerate(
      &m_contractTable,
      [](qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) -> uint32 {
        const auto* m = static_cast<LocationMatch*>(arg);
        const FactoryEntry* entry = reinterpret_cast<ContractIDTableEntry*>(hdr)->m_entry;
        return entry && entry->m_cid == *m->cid && HasLocation(entry, m->location) ? qvHashRemoveEntry
                                                                                     : qvHashNext;
      },
      &match);
  FactoryEntry* entry = LookUpCID(cid);
  if (entry && HasLocation(entry, location)) RemoveCID(cid);
  hold.Leave();
  ReleasePending();
  return KEL_OK;
}

// The file is turned into text by the same helper that registration by file uses, so the two texts
// can be compared.
qvresult ComponentManager::UnregisterComponentFile(const qvID& cid, qvIFile* file) {
  char* location = nullptr;
  qvresult rv = LocationTextForFile(file, &location);
  if (KEL_FAILED(rv)) return rv;
  rv = UnregisterComponent(cid, location);
  KEL_Free(location);
  return rv;
}

qvresult ComponentManager::UnregisterFactoryLocation(const qvID& cid, qvIFile* file) {
  return UnregisterComponentFile(cid, file);
}

}  // namespace kelcore
