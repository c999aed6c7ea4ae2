// Open-addressing hash table with double hashing for fixed-size entries kept
// inline in one array. Each user supplies its entry size and an operations
// table; every entry starts with a qvHashEntryHdr.
//
// Key hash word of an entry: 0 free, 1 removed (tombstone), anything else
// live; on a live entry bit 0 is the collision flag, set when a later Add had
// to step over it. Capacity is a power of two from 16 to 2^23.
//
// Entry pointers returned by Operate stay valid only until the next Add or
// Remove (either may move the storage). A table is used by one thread at a
// time; it takes no lock.
#pragma once

#include "kel/base.h"

struct qvHashTable;

struct qvHashEntryHdr {
  uint32 m_keyHash;
};

typedef void* (*qvHashAllocFn)(qvHashTable* table, uint32 bytes);
typedef void (*qvHashFreeFn)(qvHashTable* table, void* block);
typedef const void* (*qvHashGetKeyFn)(qvHashTable* table, qvHashEntryHdr* entry);
typedef uint32 (*qvHashKeyFn)(qvHashTable* table, const void* key);
typedef bool (*qvHashMatchFn)(qvHashTable* table, const qvHashEntryHdr* entry, const void* key);
typedef void (*qvHashMoveFn)(qvHashTable* table, const qvHashEntryHdr* from, qvHashEntryHdr* to);
typedef void (*qvHashClearFn)(qvHashTable* table, qvHashEntryHdr* entry);
typedef void (*qvHashFinalizeFn)(qvHashTable* table);
// Fills a new entry's user part from the key; false refuses the Add.
typedef bool (*qvHashInitEntryFn)(qvHashTable* table, qvHashEntryHdr* entry, const void* key);

struct qvHashTableOps {
  qvHashAllocFn m_allocTable;
  qvHashFreeFn m_freeTable;
  qvHashGetKeyFn m_getKey;
  qvHashKeyFn m_hashKey;
  qvHashMatchFn m_matchEntry;
  qvHashMoveFn m_moveEntry;
  qvHashClearFn m_clearEntry;
  qvHashFinalizeFn m_finalize;
  qvHashInitEntryFn m_initEntry;  // optional, may be null
};

struct qvHashTable {
  const qvHashTableOps* m_ops;
  void* m_data;          // the user's, never touched by the table
  int16 m_hashShift;     // 32 - log2(capacity)
  uint8 m_maxAlphaFrac;  // maximum load, in 256ths
  uint8 m_minAlphaFrac;  // minimum load, in 256ths
  uint32 m_entrySize;
  uint32 m_entryCount;    // live entries
  uint32 m_removedCount;  // tombstones
  uint32 m_generation;    // raised whenever the storage is replaced
  char* m_entryStore;
};

enum qvHashOperator { qvHashLookup = 0, qvHashAdd = 1, qvHashRemove = 2 };

// Bits answered by an enumeration visitor.
const uint32 qvHashNext = 0;
const uint32 qvHashStop = 1;
const uint32 qvHashRemoveEntry = 2;
typedef uint32 (*qvHashEnumerator)(qvHashTable* table, qvHashEntryHdr* entry, uint32 index,
                                   void* arg);

const uint32 qvHashMinCapacity = 16;
const uint32 qvHashSizeLimit = 1u << 24;  // capacities must stay below this
const uint32 qvHashCollisionFlag = 1;

inline bool qvHashEntryIsFree(const qvHashEntryHdr* entry) { return entry->m_keyHash == 0; }
inline bool qvHashEntryIsLive(const qvHashEntryHdr* entry) { return entry->m_keyHash >= 2; }
inline bool qvHashEntryIsRemoved(const qvHashEntryHdr* entry) { return entry->m_keyHash == 1; }

inline uint32 qvHashTableCapacity(const qvHashTable* table) {
  return 1u << (32 - table->m_hashShift);
}

// Capacity below 16 becomes 16 and is rounded up to a power of two; 2^24 or
// more fails, as does an entry size smaller than the header or storage whose
// size does not fit 32 bits. Defaults: maximum load 0.75, minimum 0.25.
bool qvHashTableInit(qvHashTable* table, const qvHashTableOps* ops, void* data, uint32 entrySize,
                     uint32 capacity);

// Ignored unless 0.5 <= maximum < 1 and minimum >= 0; see the .cpp for the
// adjustments made to keep the limits workable.
void qvHashTableSetLoadLimits(qvHashTable* table, float maxAlpha, float minAlpha);

// Lookup: the entry for the key, live when found (test with
// qvHashEntryIsLive), else a free one. Add: the live entry for the key, new or
// existing, or null when the table cannot take it or initialise entry
// refused. Remove: always null.
qvHashEntryHdr* qvHashTableOperate(qvHashTable* table, const void* key, qvHashOperator op);

// Removes a live entry found by Operate without shrinking the table.
void qvHashTableRawRemove(qvHashTable* table, qvHashEntryHdr* entry);

// Visits the live entries in storage order and returns how many it visited.
// The visitor may ask for the entry's removal but must not Add or Remove
// itself; the table may be compressed once the walk is over.
uint32 qvHashTableEnumerate(qvHashTable* table, qvHashEnumerator visitor, void* arg);

// Finalize, clear every live entry and free the storage.
void qvHashTableFinish(qvHashTable* table);

// Stock operations.
void* qvHashStockAlloc(qvHashTable* table, uint32 bytes);        // malloc
void qvHashStockFree(qvHashTable* table, void* block);           // free
void qvHashStockMove(qvHashTable* table, const qvHashEntryHdr* from, qvHashEntryHdr* to);
void qvHashStockClear(qvHashTable* table, qvHashEntryHdr* entry);  // zero the entry
void qvHashStockFinalize(qvHashTable* table);                     // nothing
uint32 qvHashStockHashString(qvHashTable* table, const void* key);   // zero-terminated bytes
uint32 qvHashStockHashPointer(qvHashTable* table, const void* key);  // pointer >> 2

// Entries of the stub kind hold one pointer key after the header; the stock
// table for them hashes and matches the pointer itself.
struct qvHashStubEntry {
  qvHashEntryHdr m_hdr;
  const void* m_key;
};
const void* qvHashStubGetKey(qvHashTable* table, qvHashEntryHdr* entry);
bool qvHashStubMatchPointer(qvHashTable* table, const qvHashEntryHdr* entry, const void* key);
bool qvHashStubMatchString(qvHashTable* table, const qvHashEntryHdr* entry, const void* key);
const qvHashTableOps* qvHashTableStockOps();
