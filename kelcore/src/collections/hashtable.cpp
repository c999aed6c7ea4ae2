// Hashtable and its text key.
#include "collections/hashtable.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "kel/memory.h"
#include "runtime/mutex_hold.h"
#include "strings/string_ops.h"

namespace kel {

// Maps key objects to untyped pointers by plugging callbacks into the framework's double-hashing
// table: the table calls HashKeyOf and Match to find an entry, and ClearEntry to discard one. Put
// clones the caller's key into a fresh entry, so the caller's key need not outlive the call.
// Values are only stored and handed back, and their lifetime stays with the caller. Walks go
// through VisitEntry or ResetEntry, which turn a caller's answer into the table's own stop, remove
// and next codes.
TextKey::TextKey(const char* text, int32 length, int32 mode)
    : m_text(text), m_length(length), m_mode(mode) {
  if (m_length < 0) m_length = text ? static_cast<int32>(strlen(text)) : 0;
}

TextKey::~TextKey() {
  if (m_mode == kOwn) free(const_cast<char*>(m_text));
}

// Each byte is XORed into the hash after a rotation left by four bits: "ab" gives 0x61, then 0x610
// ^ 0x62 = 0x672. Hashing ends at a zero byte although Equals compares the full length, so texts
// differing only after one collide but stay distinct keys.
uint32 TextKey::HashCode() const {
  uint32 h = 0;
  for (int32 i = 0; i < m_length && m_text[i]; ++i) {
    h = (h >> 28) ^ (h << 4) ^ static_cast<uint8>(m_text[i]);
  }
  return h;
}

// The cast is unchecked, so all keys used with one table must be of the same class.
bool TextKey::Equals(const HashKey* other) const {
  auto* text = static_cast<const TextKey*>(other);
  return text->m_length == m_length && memcmp(text->m_text, m_text, m_length) == 0;
}

HashKey* TextKey::Clone() const {
  if (m_mode == kRefer) return new (std::nothrow) TextKey(m_text, m_length, kRefer);
  char* copy = HeapCopy(m_text, static_cast<uint32>(m_length));
  if (!copy) return nullptr;
  auto* key = new (std::nothrow) TextKey(copy, m_length, kOwn);
  if (!key) KEL_Free(copy);
  return key;
}

namespace {
// 12-byte entries: the table's hash word, the stored key, the value.
struct Entry {
  // Must stay the first member: the table hands out header pointers, which the callbacks cast to
  // Entry.
  qvHashEntryHdr m_hdr;
  HashKey* m_key;
  void* m_value;
};

const void* GetKey(qvHashTable*, qvHashEntryHdr* entry) {
  return reinterpret_cast<Entry*>(entry)->m_key;
}

uint32 HashKeyOf(qvHashTable*, const void* key) {
  return static_cast<const HashKey*>(key)->HashCode();
}

bool Match(qvHashTable*, const qvHashEntryHdr* entry, const void* key) {
  return reinterpret_cast<const Entry*>(entry)->m_key->Equals(static_cast<const HashKey*>(key));
}

void ClearEntry(qvHashTable*, qvHashEntryHdr* entry) {
  delete reinterpret_cast<Entry*>(entry)->m_key;
  memset(entry, 0, sizeof(Entry));
}

const qvHashTableOps kTableOps = {
    qvHashStockAlloc, qvHashStockFree, GetKey,  HashKeyOf, Match, qvHashStockMove,
    ClearEntry,       qvHashStockFinalize, nullptr,
};

}  // namespace

// If the mutex or the table cannot be made, m_ready stays false and later calls return null or 0,
// or do nothing.
Hashtable::Hashtable(uint32 capacity, bool threadSafe) {
  if (threadSafe) {
    m_lock = KEL_MutexCreate();
    if (!m_lock) return;
  }
  m_ready = qvHashTableInit(&m_table, &kTableOps, this, sizeof(Entry), capacity);
}

Hashtable::~Hashtable() {
  if (m_ready) qvHashTableFinish(&m_table);
  if (m_lock) KEL_MutexDestroy(m_lock);
}

void* Hashtable::Put(const HashKey* key, void* value) {
  if (!m_ready) return nullptr;
  MutexHold hold(m_lock);
  auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, key, qvHashAdd));
  if (!entry) return nullptr;
  // A null key marks an entry just added. If cloning fails the entry is taken out again, since
  // Match would call through its null key.
  if (!entry->m_key) {
    entry->m_key = key->Clone();
    if (!entry->m_key) {
      qvHashTableRawRemove(&m_table, &entry->m_hdr);
      return nullptr;
    }
  }
  void* previous = entry->m_value;
  entry->m_value = value;
  return previous;
}

void* Hashtable::Get(const HashKey* key) {
  if (!m_ready) return nullptr;
  MutexHold hold(m_lock);
  auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, key, qvHashLookup));
  return qvHashEntryIsLive(&entry->m_hdr) ? entry->m_value : nullptr;
}

void* Hashtable::Remove(const HashKey* key) {
  if (!m_ready) return nullptr;
  MutexHold hold(m_lock);
  auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, key, qvHashLookup));
  if (!qvHashEntryIsLive(&entry->m_hdr)) return nullptr;
  // Read before the removal, because ClearEntry zeroes the entry.
  void* value = entry->m_value;
  qvHashTableOperate(&m_table, key, qvHashRemove);
  return value;
}

uint32 Hashtable::Count() {
  if (!m_ready) return 0;
  MutexHold hold(m_lock);
  return m_table.m_entryCount;
}

namespace {
struct EnumArgs {
  Hashtable::EnumFunc func;
  Hashtable::DestroyFunc destroy;
  void* closure;
};

uint32 VisitEntry(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  auto* args = static_cast<EnumArgs*>(arg);
  auto* entry = reinterpret_cast<Entry*>(hdr);
  switch (args->func(entry->m_key, entry->m_value, args->closure)) {
    case 0: return qvHashStop;
    case 2: return qvHashRemoveEntry;
    default: return qvHashNext;
  }
}

uint32 ResetEntry(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  auto* args = static_cast<EnumArgs*>(arg);
  auto* entry = reinterpret_cast<Entry*>(hdr);
  if (args->destroy && !args->destroy(entry->m_key, entry->m_value, args->closure)) {
    return qvHashStop;
  }
  return qvHashRemoveEntry;
}
}  // namespace

void Hashtable::Enumerate(EnumFunc func, void* closure) {
  if (!m_ready) return;
  bool wasEnumerating = m_enumerating;
  m_enumerating = true;
  EnumArgs args{func, nullptr, closure};
  qvHashTableEnumerate(&m_table, VisitEntry, &args);
  m_enumerating = wasEnumerating;
}

// Without a destroy function the entries go and their values are simply forgotten. Entries removed
// before a stop stay removed.
void Hashtable::Reset(DestroyFunc destroy, void* closure) {
  if (!m_ready) return;
  EnumArgs args{nullptr, destroy, closure};
  qvHashTableEnumerate(&m_table, ResetEntry, &args);
}

}  // namespace kel
