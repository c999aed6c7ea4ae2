// Open-addressing hash table with double hashing.
#include "collections/double_hash_table.h"

#include <stdlib.h>
#include <string.h>

namespace {

const uint32 kGoldenRatio = 0x9E3779B9u;
const uint32 kMaxCapacityLog2 = 23;

// Smallest power of two that holds n, as its exponent: 16 gives 4, 17 gives 5, and 0 or 1 gives 0.
// The shift is done in 64 bits so that n above 2^31 still ends the loop, at 32.
uint32 CeilingLog2(uint32 n) {
  uint32 log2 = 0;
  while (log2 < 32 && (uint64(1) << log2) < n) ++log2;
  return log2;
}

// With the default 0xC0 a table of 16 gives 192 * 16 / 256 = 12. The product stays within 32 bits,
// being at most 255 * 2^23.
uint32 MaxLoad(const qvHashTable* table, uint32 capacity) {
  return (uint32(table->m_maxAlphaFrac) * capacity) >> 8;
}

// With the default 0x40 a table of 32 gives 64 * 32 / 256 = 8, the count at which a Remove shrinks
// it.
uint32 MinLoad(const qvHashTable* table, uint32 capacity) {
  return (uint32(table->m_minAlphaFrac) * capacity) >> 8;
}

qvHashEntryHdr* EntryAt(const qvHashTable* table, uint32 index) {
  return reinterpret_cast<qvHashEntryHdr*>(table->m_entryStore + index * table->m_entrySize);
}

// Multiplicative hash of the user's hash; 0 and 1 are reserved for free and
// removed entries, bit 0 for the collision flag.
uint32 ComputeKeyHash(qvHashTable* table, const void* key) {
  uint32 keyHash = table->m_ops->m_hashKey(table, key) * kGoldenRatio;
  // 0 and 1 wrap round to 0xFFFFFFFE and 0xFFFFFFFF, and clearing bit 0 makes both 0xFFFFFFFE,
  // which counts as live. Keys whose hashes fall together this way are told apart by the match
  // function.
  if (keyHash < 2) keyHash -= 2;
  return keyHash & ~qvHashCollisionFlag;
}

bool MatchesKeyHash(const qvHashEntryHdr* entry, uint32 keyHash) {
  return (entry->m_keyHash & ~qvHashCollisionFlag) == keyHash;
}

// Returns the matching live entry, else the free entry that ends the probe
// (for Add: the first tombstone on the way, when there was one). An Add flags
// every live entry it steps over.
qvHashEntryHdr* SearchTable(qvHashTable* table, const void* key, uint32 keyHash,
                            qvHashOperator op) {
  const int shift = table->m_hashShift;
  // The top log2(capacity) bits choose the first slot, which is where the multiplication has mixed
  // in the low bits of the user's hash.
  uint32 index = keyHash >> shift;
  qvHashEntryHdr* entry = EntryAt(table, index);
  if (qvHashEntryIsFree(entry)) return entry;

  qvHashMatchFn match = table->m_ops->m_matchEntry;
  if (MatchesKeyHash(entry, keyHash) && match(table, entry, key)) return entry;

  const int sizeLog2 = 32 - shift;
  // The step comes from the hash bits just below those used for the index. Forced odd, it shares
  // no factor with the power-of-two capacity, so the probe reaches every slot before repeating.
  // For hash 0x9E3779B8 in a table of 16, the index is 9 and the step 14 | 1 = 15, so the next
  // slot is (9 - 15) & 15 = 10.
  const uint32 step = ((keyHash << sizeLog2) >> shift) | 1;
  const uint32 sizeMask = (1u << sizeLog2) - 1;
  qvHashEntryHdr* firstRemoved = nullptr;
  // Ends only at a match or a free entry, so the table must always keep at least one free entry;
  // the load check in Add sees to that.
  for (;;) {
    if (qvHashEntryIsRemoved(entry)) {
      if (!firstRemoved) firstRemoved = entry;
    } else if (op == qvHashAdd) {
      // Tells qvHashTableRawRemove that a probe may run through this slot. It is set before the
      // search knows whether the key already exists, so a flag may be superfluous; that costs a
      // tombstone but loses no entry.
      entry->m_keyHash |= qvHashCollisionFlag;
    }
    index = (index - step) & sizeMask;
    entry = EntryAt(table, index);
    if (qvHashEntryIsFree(entry)) return (firstRemoved && op == qvHashAdd) ? firstRemoved : entry;
    if (MatchesKeyHash(entry, keyHash) && match(table, entry, key)) return entry;
  }
}

// Replaces the storage by one of capacity x 2^deltaLog2 and re-inserts the
// live entries. On failure the table is left as it was.
bool ChangeTable(qvHashTable* table, int deltaLog2) {
  const int oldLog2 = 32 - table->m_hashShift;
  // Callers never take the capacity below qvHashMinCapacity: Remove shrinks only above it and
  // Enumerate raises its wanted size to it. SearchTable relies on this, since a capacity of 1
  // would make it shift by 32.
  const int newLog2 = oldLog2 + deltaLog2;
  // The new capacity must stay below the size limit of 2^24.
  if (newLog2 < 0 || newLog2 >= 24) return false;
  const uint32 oldCapacity = 1u << oldLog2;
  const uint32 newCapacity = 1u << newLog2;

  const uint32 entrySize = table->m_entrySize;
  if (entrySize > 0xFFFFFFFFu / newCapacity) return false;
  const uint32 bytes = newCapacity * entrySize;
  char* newStore = static_cast<char*>(table->m_ops->m_allocTable(table, bytes));
  if (!newStore) return false;
  // All zero means every entry is free, which the re-insertion below needs to find its slots.
  memset(newStore, 0, bytes);

  char* oldStore = table->m_entryStore;
  table->m_hashShift = int16(32 - newLog2);
  table->m_removedCount = 0;
  table->m_generation++;
  table->m_entryStore = newStore;

  qvHashGetKeyFn getKey = table->m_ops->m_getKey;
  qvHashMoveFn move = table->m_ops->m_moveEntry;
  for (uint32 i = 0; i < oldCapacity; ++i) {
    qvHashEntryHdr* oldEntry = reinterpret_cast<qvHashEntryHdr*>(oldStore + i * entrySize);
    if (!qvHashEntryIsLive(oldEntry)) continue;
    // The old flags describe probe paths of the old storage. SearchTable, run as an Add, sets new
    // ones for the paths that arise here.
    oldEntry->m_keyHash &= ~qvHashCollisionFlag;
    qvHashEntryHdr* newEntry =
        SearchTable(table, getKey(table, oldEntry), oldEntry->m_keyHash, qvHashAdd);
    move(table, oldEntry, newEntry);
    // Written after the move, so the hash word is right whether or not the user's move function
    // copies the header.
    newEntry->m_keyHash = oldEntry->m_keyHash;
  }
  table->m_ops->m_freeTable(table, oldStore);
  return true;
}

}  // namespace

bool qvHashTableInit(qvHashTable* table, const qvHashTableOps* ops, void* data, uint32 entrySize,
                     uint32 capacity) {
  table->m_ops = ops;
  table->m_data = data;
  // Set before the first check that can fail, so qvHashTableFinish after a failed Init finds no
  // storage and returns early.
  table->m_entryStore = nullptr;
  if (capacity < qvHashMinCapacity) capacity = qvHashMinCapacity;
  // Rounded up, anything above 2^23 reaches the limit.
  if (capacity > (1u << kMaxCapacityLog2)) return false;
  const uint32 log2 = CeilingLog2(capacity);
  capacity = 1u << log2;

  if (entrySize < sizeof(qvHashEntryHdr)) return false;
  if (entrySize > 0xFFFFFFFFu / capacity) return false;

  table->m_hashShift = int16(32 - log2);
  table->m_maxAlphaFrac = 0xC0;  // 0.75
  table->m_minAlphaFrac = 0x40;  // 0.25
  table->m_entrySize = entrySize;
  table->m_entryCount = 0;
  table->m_removedCount = 0;
  table->m_generation = 0;

  const uint32 bytes = capacity * entrySize;
  char* store = static_cast<char*>(ops->m_allocTable(table, bytes));
  if (!store) return false;
  memset(store, 0, bytes);
  table->m_entryStore = store;
  return true;
}

void qvHashTableSetLoadLimits(qvHashTable* table, float maxAlpha, float minAlpha) {
  if (maxAlpha < 0.5f || maxAlpha >= 1 || minAlpha < 0) return;

  // A 16-entry table must keep at least one free entry at maximum load.
  const float minSize = float(qvHashMinCapacity);
  // For example 0.95 would leave 16 - 15.2 = 0.8 entries, so it is lowered to 15/16.
  if (minSize - maxAlpha * minSize < 1) maxAlpha = (minSize - 1) / minSize;

  // The minimum must sit clearly below half the maximum, or a table just
  // grown would at once be small enough to shrink.
  if (minAlpha >= maxAlpha / 2) {
    // With 16 entries, a maximum of 0.75 and a requested minimum of 0.5, slack is 1 and the
    // minimum becomes (12 - 1) / 32, about 0.34.
    const uint32 size = qvHashTableCapacity(table);
    const uint32 slack = size / 256 > 1 ? size / 256 : 1;
    minAlpha = (float(size) * maxAlpha - float(slack)) / (2 * float(size));
  }

  table->m_maxAlphaFrac = uint8(maxAlpha * 256);
  table->m_minAlphaFrac = uint8(minAlpha * 256);
}

qvHashEntryHdr* qvHashTableOperate(qvHashTable* table, const void* key, qvHashOperator op) {
  uint32 keyHash = ComputeKeyHash(table, key);
  qvHashEntryHdr* entry = nullptr;

  switch (op) {
    case qvHashLookup:
      entry = SearchTable(table, key, keyHash, op);
      break;

    case qvHashAdd: {
      const uint32 capacity = qvHashTableCapacity(table);
      // Tombstones count towards the load because they use up free entries just as live ones do.
      // At the default limit a table of 16 is rebuilt when used reaches 12: at the same size with
      // 4 or more tombstones, at 32 with fewer.
      const uint32 used = table->m_entryCount + table->m_removedCount;
      if (used >= MaxLoad(table, capacity)) {
        // Many tombstones: rehash in place; otherwise grow.
        const int deltaLog2 = table->m_removedCount >= (capacity >> 2) ? 0 : 1;
        // Without new storage, carry on only while a free entry would remain
        // after this one, so every probe still ends.
        if (!ChangeTable(table, deltaLog2) && capacity - used <= 1) return nullptr;
      }
      entry = SearchTable(table, key, keyHash, op);
      if (qvHashEntryIsLive(entry)) break;

      const bool reusesTombstone = qvHashEntryIsRemoved(entry);
      // The slot was a tombstone because probes may pass through it. The new occupant inherits the
      // flag; without it, a later removal would mark the slot free and cut off the entries behind
      // it.
      if (reusesTombstone) keyHash |= qvHashCollisionFlag;
      qvHashInitEntryFn init = table->m_ops->m_initEntry;
      if (init && !init(table, entry, key)) {
        // The entry stays what it was (free or tombstone); only the user part is reset.
        memset(entry + 1, 0, table->m_entrySize - sizeof(qvHashEntryHdr));
        return nullptr;
      }
      if (reusesTombstone) table->m_removedCount--;
      // The hash word is what makes the entry live, so it is written only after the init function
      // has accepted the key.
      entry->m_keyHash = keyHash;
      table->m_entryCount++;
      break;
    }

    case qvHashRemove:
      entry = SearchTable(table, key, keyHash, op);
      if (qvHashEntryIsLive(entry)) {
        qvHashTableRawRemove(table, entry);
        const uint32 capacity = qvHashTableCapacity(table);
        // A failed shrink can be ignored, because ChangeTable then leaves a larger but valid
        // table.
        if (capacity > qvHashMinCapacity && table->m_entryCount <= MinLoad(table, capacity))
          ChangeTable(table, -1);
      }
      entry = nullptr;
      break;
  }
  return entry;
}

void qvHashTableRawRemove(qvHashTable* table, qvHashEntryHdr* entry) {
  // An entry that others stepped over must stay a tombstone so their probes
  // go on past it.
  const uint32 keyHash = entry->m_keyHash;
  // The clear function may wipe the header, as the stock one does, which is why the hash word was
  // saved first.
  table->m_ops->m_clearEntry(table, entry);
  if (keyHash & qvHashCollisionFlag) {
    entry->m_keyHash = 1;
    table->m_removedCount++;
  } else {
    entry->m_keyHash = 0;
  }
  table->m_entryCount--;
}

uint32 qvHashTableEnumerate(qvHashTable* table, qvHashEnumerator visitor, void* arg) {
  uint32 capacity = qvHashTableCapacity(table);
  uint32 visited = 0;
  bool didRemove = false;
  for (uint32 i = 0; i < capacity; ++i) {
    qvHashEntryHdr* entry = EntryAt(table, i);
    if (!qvHashEntryIsLive(entry)) continue;
    const uint32 answer = visitor(table, entry, visited++, arg);
    if (answer & qvHashRemoveEntry) {
      // Raw removal never replaces the storage, so the index and capacity of this walk stay valid;
      // resizing waits until the loop is over.
      qvHashTableRawRemove(table, entry);
      didRemove = true;
    }
    if (answer & qvHashStop) break;
  }

  if (didRemove && (table->m_removedCount >= (capacity >> 2) ||
                    (capacity > qvHashMinCapacity &&
                     table->m_entryCount <= MinLoad(table, capacity)))) {
    // Aims for half as much room again as the live entries need: 20 entries want 30, which gives a
    // capacity of 32.
    uint32 wanted = table->m_entryCount + (table->m_entryCount >> 1);
    if (wanted < qvHashMinCapacity) wanted = qvHashMinCapacity;
    const int deltaLog2 = int(CeilingLog2(wanted)) - (32 - table->m_hashShift);
    ChangeTable(table, deltaLog2);
  }
  return visited;
}

void qvHashTableFinish(qvHashTable* table) {
  // Runs before any entry is cleared, so the user's function still sees the whole table.
  table->m_ops->m_finalize(table);
  if (!table->m_entryStore) return;
  const uint32 capacity = qvHashTableCapacity(table);
  for (uint32 i = 0; i < capacity; ++i) {
    qvHashEntryHdr* entry = EntryAt(table, i);
    if (qvHashEntryIsLive(entry)) table->m_ops->m_clearEntry(table, entry);
  }
  table->m_ops->m_freeTable(table, table->m_entryStore);
  table->m_entryStore = nullptr;
}

void* qvHashStockAlloc(qvHashTable*, uint32 bytes) { return malloc(bytes); }

void qvHashStockFree(qvHashTable*, void* block) { free(block); }

void qvHashStockMove(qvHashTable* table, const qvHashEntryHdr* from, qvHashEntryHdr* to) {
  memcpy(to, from, table->m_entrySize);
}

void qvHashStockClear(qvHashTable* table, qvHashEntryHdr* entry) {
  memset(entry, 0, table->m_entrySize);
}

void qvHashStockFinalize(qvHashTable*) {}

// Each byte is mixed in after rotating the hash left by 4 bits, so order matters: "ab" gives 0x61,
// then 0x610 ^ 0x62 = 0x672.
uint32 qvHashStockHashString(qvHashTable*, const void* key) {
  uint32 h = 0;
  for (const unsigned char* p = static_cast<const unsigned char*>(key); *p; ++p)
    h = (h >> 28) ^ (h << 4) ^ *p;
  return h;
}

// The cast keeps 32 bits of the shifted address; pointers that differ only in the dropped bits
// share a hash and are separated by the match function.
uint32 qvHashStockHashPointer(qvHashTable*, const void* key) {
  return uint32(reinterpret_cast<uintptr_t>(key) >> 2);
}

const void* qvHashStubGetKey(qvHashTable*, qvHashEntryHdr* entry) {
  return reinterpret_cast<qvHashStubEntry*>(entry)->m_key;
}

bool qvHashStubMatchPointer(qvHashTable*, const qvHashEntryHdr* entry, const void* key) {
  return reinterpret_cast<const qvHashStubEntry*>(entry)->m_key == key;
}

// Two null keys match and a null never matches a string, so strcmp is not reached with a null.
bool qvHashStubMatchString(qvHashTable*, const qvHashEntryHdr* entry, const void* key) {
  const void* stored = reinterpret_cast<const qvHashStubEntry*>(entry)->m_key;
  const char* own = static_cast<const char*>(stored);
  const char* other = static_cast<const char*>(key);
  return own == other || (own && other && strcmp(own, other) == 0);
}

// These operations have no init function, so Add returns a new live entry whose m_key is still
// zero. The caller must store the key at once, since later searches and rebuilds read it from
// there.
const qvHashTableOps* qvHashTableStockOps() {
  static const qvHashTableOps ops = {
      qvHashStockAlloc,      qvHashStockFree,  qvHashStubGetKey,  qvHashStockHashPointer,
      qvHashStubMatchPointer, qvHashStockMove, qvHashStockClear, qvHashStockFinalize,
      nullptr,
  };
  return &ops;
}
