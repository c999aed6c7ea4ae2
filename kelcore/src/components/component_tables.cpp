// The component manager's class-ID and contract-ID tables, its factory
// entries and the queue of objects released once the monitor is left.
#include <cstring>
#include <new>

#include "components/component_manager.h"

namespace kelcore {

namespace {
const uint32 kInitialCapacity = 1024;
const qvID kZeroID = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Rotates the hash left by four bits and mixes in the next byte. For "ab", 0x61 becomes 0x610, and
// mixing in 0x62 gives 0x672. The cast keeps bytes from 0x80 up from being sign-extended over the
// higher bits.
uint32 TextHash(const char* text, uint32 length) {
  uint32 h = 0;
  for (uint32 i = 0; i < length; ++i) h = (h >> 28) ^ (h << 4) ^ static_cast<unsigned char>(text[i]);
  return h;
}

// Tells the entries that no class-ID table slot owns. The type test alone is not enough, because a
// service registered by class ID has the same type.
bool IsContractOnlyServiceEntry(const FactoryEntry* entry) {
  return entry->m_typeIndex == kTypeServiceOnly && entry->m_cid == kZeroID;
}
}  // namespace

// The callbacks through which the hash tables read, compare, fill and clear their slots. Each
// table carries its manager in m_data, which is how a static callback reaches the arena and the
// release queue.
struct ComponentTables {
  static ComponentManager* Owner(qvHashTable* table) {
    return static_cast<ComponentManager*>(table->m_data);
  }

  // Class-ID table: keyed by the ID, hashed by its first word.
  static const void* CIDKey(qvHashTable*, qvHashEntryHdr* hdr) {
    return &reinterpret_cast<CIDTableEntry*>(hdr)->m_entry->m_cid;
  }
  // Equal IDs have equal first words, so this is a valid hash; CIDMatch then compares the whole
  // ID.
  static uint32 CIDHash(qvHashTable*, const void* key) { return static_cast<const qvID*>(key)->m0; }
  static bool CIDMatch(qvHashTable*, const qvHashEntryHdr* hdr, const void* key) {
    const FactoryEntry* entry = reinterpret_cast<const CIDTableEntry*>(hdr)->m_entry;
    return entry && entry->m_cid == *static_cast<const qvID*>(key);
  }
  // The class-ID table owns its entries' objects, so clearing a slot queues the releases for the
  // entry and for those it replaced.
  static void CIDClear(qvHashTable* table, qvHashEntryHdr* hdr) {
    auto* e = reinterpret_cast<CIDTableEntry*>(hdr);
    if (e->m_entry) Owner(table)->DropEntry(e->m_entry);
    memset(e, 0, sizeof(*e));
  }

  // Contract-ID table: keyed by the exact text.
  static const void* ContractKey(qvHashTable*, qvHashEntryHdr* hdr) {
    return reinterpret_cast<ContractIDTableEntry*>(hdr)->m_text;
  }
  static uint32 ContractHash(qvHashTable*, const void* key) {
    const char* text = static_cast<const char*>(key);
    return TextHash(text, static_cast<uint32>(strlen(text)));
  }
  // Lengths are compared first, so memcmp never reads past the shorter text.
  static bool ContractMatch(qvHashTable*, const qvHashEntryHdr* hdr, const void* key) {
    const auto* e = reinterpret_cast<const ContractIDTableEntry*>(hdr);
    const char* text = static_cast<const char*>(key);
    return strlen(text) == e->m_length && memcmp(e->m_text, text, e->m_length) == 0;
  }
  // The key is copied into the arena because the caller's text may not outlive the call. Returning
  // false when the copy fails makes the add fail too.
  static bool ContractInit(qvHashTable* table, qvHashEntryHdr* hdr, const void* key) {
    auto* e = reinterpret_cast<ContractIDTableEntry*>(hdr);
    const char* text = static_cast<const char*>(key);
    const uint32 length = static_cast<uint32>(strlen(text));
    e->m_text = Owner(table)->m_arena.CopyText(text, length);
    e->m_length = length;
    e->m_entry = nullptr;
    return e->m_text != nullptr;
  }
  // Entries with a class ID are left alone, because the class-ID table drops them and several
  // contract IDs may point at one entry.
  static void ContractClear(qvHashTable* table, qvHashEntryHdr* hdr) {
    auto* e = reinterpret_cast<ContractIDTableEntry*>(hdr);
    if (e->m_entry && IsContractOnlyServiceEntry(e->m_entry)) Owner(table)->DropEntry(e->m_entry);
    memset(e, 0, sizeof(*e));
  }
};

namespace {
const qvHashTableOps kCIDOps = {
    qvHashStockAlloc, qvHashStockFree,          ComponentTables::CIDKey,
    ComponentTables::CIDHash, ComponentTables::CIDMatch, qvHashStockMove,
    ComponentTables::CIDClear, qvHashStockFinalize, nullptr,
};
const qvHashTableOps kContractOps = {
    qvHashStockAlloc,          qvHashStockFree,              ComponentTables::ContractKey,
    ComponentTables::ContractHash, ComponentTables::ContractMatch, qvHashStockMove,
    ComponentTables::ContractClear, qvHashStockFinalize,       ComponentTables::ContractInit,
};
}  // namespace

// The two ready flags record how far this got, so that FinishTables after a failure finishes only
// the tables that were set up.
bool ComponentManager::CreateTables() {
  if (!qvHashTableInit(&m_cidTable, &kCIDOps, this, sizeof(CIDTableEntry), kInitialCapacity)) return false;
  m_cidTableReady = true;
  // For 1024 slots these bounds come to 896 and 256 entries.
  qvHashTableSetLoadLimits(&m_cidTable, 0.875f, 0.25f);
  if (!qvHashTableInit(&m_contractTable, &kContractOps, this, sizeof(ContractIDTableEntry),
                       kInitialCapacity))
    return false;
  m_contractTableReady = true;
  return true;
}

// Clearing the slots queues objects rather than releasing them, so a caller has to follow with
// ReleasePending outside the monitor. The arena must still be intact, since the clear callbacks
// read the entries.
void ComponentManager::FinishTables() {
  if (m_contractTableReady) qvHashTableFinish(&m_contractTable);
  m_contractTableReady = false;
  if (m_cidTableReady) qvHashTableFinish(&m_cidTable);
  m_cidTableReady = false;
}

FactoryEntry* ComponentManager::LookUpCID(const qvID& cid) {
  qvHashEntryHdr* hdr = qvHashTableOperate(&m_cidTable, &cid, qvHashLookup);
  return qvHashEntryIsLive(hdr) ? reinterpret_cast<CIDTableEntry*>(hdr)->m_entry : nullptr;
}

FactoryEntry* ComponentManager::LookUpContractID(const char* contractId) {
  if (!contractId) return nullptr;
  qvHashEntryHdr* hdr = qvHashTableOperate(&m_contractTable, contractId, qvHashLookup);
  return qvHashEntryIsLive(hdr) ? reinterpret_cast<ContractIDTableEntry*>(hdr)->m_entry : nullptr;
}

// The class ID wins when both are given; the contract ID is then not looked at.
FactoryEntry* ComponentManager::LookUp(const qvID* cid, const char* contractId) {
  return cid ? LookUpCID(*cid) : LookUpContractID(contractId);
}

// The memory belongs to the arena: an entry is never deleted singly and stays readable after
// removal from its table, until FreeAll.
FactoryEntry* ComponentManager::NewEntry(const qvID& cid, int32 typeIndex) {
  void* piece = m_arena.Allocate(sizeof(FactoryEntry));
  if (!piece) return nullptr;
  return new (piece) FactoryEntry{cid, nullptr, typeIndex, nullptr, nullptr, nullptr};
}

// If the class is already in the table, its slot is simply pointed at the new entry and no clear
// callback runs. The caller must keep the old entry as m_parent, or its objects would never be
// released.
bool ComponentManager::PutCID(FactoryEntry* entry) {
  qvHashEntryHdr* hdr = qvHashTableOperate(&m_cidTable, &entry->m_cid, qvHashAdd);
  if (!hdr) return false;
  reinterpret_cast<CIDTableEntry*>(hdr)->m_entry = entry;
  return true;
}

// A new slot arrives with a null m_entry from ContractInit. A replaced entry that has a class ID
// is not dropped, since it is still reachable by that ID.
bool ComponentManager::MapContractID(const char* contractId, FactoryEntry* entry) {
  qvHashEntryHdr* hdr = qvHashTableOperate(&m_contractTable, contractId, qvHashAdd);
  if (!hdr) return false;
  auto* e = reinterpret_cast<ContractIDTableEntry*>(hdr);
  // A service registered under this contract ID alone is reachable only from
  // here; once the text points elsewhere its objects are released.
  if (e->m_entry && e->m_entry != entry && IsContractOnlyServiceEntry(e->m_entry)) DropEntry(e->m_entry);
  e->m_entry = entry;
  return true;
}

void ComponentManager::RemoveCID(const qvID& cid) { qvHashTableOperate(&m_cidTable, &cid, qvHashRemove); }

// Works along the chain of replaced entries. It runs from table callbacks under the monitor, so
// objects are queued instead of released. Clearing both pointers keeps an entry reached a second
// time from queuing them again.
void ComponentManager::DropEntry(FactoryEntry* entry) {
  for (; entry; entry = entry->m_parent) {
    if (entry->m_factory) ReleaseLater(entry->m_factory);
    if (entry->m_service) ReleaseLater(entry->m_service);
    entry->m_factory = nullptr;
    entry->m_service = nullptr;
  }
}

// Takes over the reference its caller held, without adding one. The caller must hold the monitor,
// which guards m_pending. If no node can be allocated, the object is released at once rather than
// leaked.
void ComponentManager::ReleaseLater(qvIBase* object) {
  PendingRelease* node = new (std::nothrow) PendingRelease{object, m_pending};
  if (!node) {
    object->Release();
    return;
  }
  m_pending = node;
}

// Must be called with the monitor left, since it is re-entrant and an outer hold would stay in
// force during the releases. The list is detached under the monitor and released outside it.
// Destructors may queue more objects, so the loop repeats until it finds the queue empty.
void ComponentManager::ReleasePending() {
  for (;;) {
    KEL_MonitorEnter(m_monitor);
    PendingRelease* list = m_pending;
    m_pending = nullptr;
    KEL_MonitorExit(m_monitor);
    if (!list) return;
    while (list) {
      PendingRelease* next = list->m_next;
      list->m_object->Release();
      delete list;
      list = next;
    }
  }
}

}  // namespace kelcore
