// Hashtable, its owning and interface forms, and the text and interface keys.
#include "collections/keyed_hashtable.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "kel/memory.h"
#include "kel/binary_streams.h"
#include "strings/string_ops.h"

namespace kelcore {

// Maps key objects to untyped pointers through callbacks given to the framework's double-hashing
// table, with text and interface-pointer keys that can also write themselves to an object stream.
// Put and Remove go through PutEntry and RemoveEntry, which report separately whether an entry
// existed, because a stored value may itself be null. The interface form builds its reference
// counting on those two. Walks set m_enumerating while holding the table's monitor, and both entry
// methods refuse to change the table while it is set.
TextKey::TextKey(const char* text, int32 length, int32 mode)
    : m_text(text), m_length(length), m_mode(mode) {
  if (m_length < 0) m_length = text ? static_cast<int32>(strlen(text)) : 0;
}

TextKey::~TextKey() {
  if (m_mode == kOwn) free(const_cast<char*>(m_text));
}

// The hash rotates left four bits per byte and XORs the byte in: "ab" gives 0x61, then 0x672. It
// stops at a zero byte, while Equals goes by the whole length; equal keys still hash alike, as the
// table needs.
uint32 TextKey::HashCode() const {
  uint32 h = 0;
  for (int32 i = 0; i < m_length && m_text[i]; ++i) {
    h = (h >> 28) ^ (h << 4) ^ static_cast<uint8>(m_text[i]);
  }
  return h;
}

// A key of another class compares unequal, so text and interface keys can share a table. The
// length test comes first and bounds the memcmp.
bool TextKey::Equals(const HashKey* other) const {
  auto* text = dynamic_cast<const TextKey*>(other);
  return text && text->m_length == m_length && memcmp(text->m_text, m_text, m_length) == 0;
}

// Only a kRefer key yields a clone that still points at the caller's text, which must then outlive
// the table entry. Other modes give the clone its own copy, freed here if the key object cannot be
// allocated.
HashKey* TextKey::Clone() const {
  if (m_mode == kRefer) return new (std::nothrow) TextKey(m_text, m_length, kRefer);
  char* copy = HeapCopy(m_text, static_cast<uint32>(m_length));
  if (!copy) return nullptr;
  auto* key = new (std::nothrow) TextKey(copy, m_length, kOwn);
  if (!key) KEL_Free(copy);
  return key;
}

qvresult TextKey::Write(qvIObjectOutputStream* stream) const {
  if (!stream) return KEL_E_POINTER;
  // Text already terminated at its length is written directly; a slice of a longer text is copied
  // first, since WriteStringZ takes no length.
  if (m_text[m_length] == '\0') return stream->WriteStringZ(m_text);
  char* copy = HeapCopy(m_text, static_cast<uint32>(m_length));
  if (!copy) return KEL_E_OUTOFMEMORY;
  qvresult rv = stream->WriteStringZ(copy);
  KEL_Free(copy);
  return rv;
}

InterfaceKey::InterfaceKey(qvIBase* object) : m_object(object) {
  if (m_object) m_object->AddRef();
}

InterfaceKey::~InterfaceKey() {
  if (m_object) m_object->Release();
}

// The two low address bits are dropped, so an object at 0x1000 hashes to 0x400. A null object
// hashes to 0 and is a valid key.
uint32 InterfaceKey::HashCode() const {
  return static_cast<uint32>(reinterpret_cast<uintptr_t>(m_object) >> 2);
}

bool InterfaceKey::Equals(const HashKey* other) const {
  auto* key = dynamic_cast<const InterfaceKey*>(other);
  return key && key->m_object == m_object;
}

HashKey* InterfaceKey::Clone() const { return new (std::nothrow) InterfaceKey(m_object); }

qvresult InterfaceKey::Write(qvIObjectOutputStream* stream) const {
  if (!stream) return KEL_E_POINTER;
  qvresult rv = stream->WriteBoolean(m_object != nullptr);
  // For a null object the false boolean is the whole record.
  if (KEL_FAILED(rv) || !m_object) return rv;
  return stream->WriteObject(m_object, true);
}

namespace {
// 12-byte entries on the product target: the table's hash word, the stored
// key, the value.
struct Entry {
  // Must stay first, since the table's header pointers are cast to Entry and back.
  qvHashEntryHdr m_hdr;
  HashKey* m_key;
  void* m_value;
};
static_assert(sizeof(Entry) == KEL_LAYOUT(12, 24), "hash table entries");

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

struct EnumArgs {
  Hashtable::EnumFunc func;
  Hashtable::DestroyFunc destroy;
  void* closure;
};

// An answer other than 0 or 2 counts as "next". Removing an entry deletes its key but leaves the
// value to the function that asked for it.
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

// Holds the table's lock, when it has one, for a scope.
class TableHold {
 public:
  explicit TableHold(KEL_Monitor* lock) : m_lock(lock) {
    if (m_lock) KEL_MonitorEnter(m_lock);
  }
  ~TableHold() {
    if (m_lock) KEL_MonitorExit(m_lock);
  }
  TableHold(const TableHold&) = delete;
  TableHold& operator=(const TableHold&) = delete;

 private:
  KEL_Monitor* m_lock;
};

// Marks the table as being walked for the walk's duration.
class WalkFlag {
 public:
  // The earlier state is kept so that a walk nested in another one leaves the flag set when it
  // ends.
  explicit WalkFlag(bool* flag) : m_flag(flag), m_previous(*flag) { *m_flag = true; }
  ~WalkFlag() { *m_flag = m_previous; }
  WalkFlag(const WalkFlag&) = delete;
  WalkFlag& operator=(const WalkFlag&) = delete;

 private:
  bool* m_flag;
  bool m_previous;
};

}  // namespace

// When the monitor or the table cannot be made, m_ready stays false and each operation returns
// early.
Hashtable::Hashtable(uint32 capacity, bool threadSafe) {
  if (threadSafe) {
    m_lock = KEL_MonitorCreate();
    if (!m_lock) return;
  }
  m_ready = qvHashTableInit(&m_table, &kTableOps, this, sizeof(Entry), capacity);
}

Hashtable::~Hashtable() {
  if (m_ready) qvHashTableFinish(&m_table);
  if (m_lock) KEL_MonitorDestroy(m_lock);
}

bool Hashtable::PutEntry(const HashKey* key, void* value, void** previous, bool* existed) {
  *previous = nullptr;
  *existed = false;
  if (!m_ready) return false;
  TableHold hold(m_lock);
  // Tested under the monitor: on a thread-safe table another thread's walk has ended by then, so a
  // set flag means this call comes from inside a walk on the same thread.
  if (m_enumerating) return false;
  auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, key, qvHashAdd));
  if (!entry) return false;
  // A fresh entry is recognised by its null key. It is removed again if the clone fails, so no
  // entry without a key is left for Match to call through.
  if (!entry->m_key) {
    entry->m_key = key->Clone();
    if (!entry->m_key) {
      qvHashTableRawRemove(&m_table, &entry->m_hdr);
      return false;
    }
  } else {
    *existed = true;
    *previous = entry->m_value;
  }
  entry->m_value = value;
  return true;
}

// Null can mean a new entry, an old value that was null, or a refusal; PutEntry tells these apart.
void* Hashtable::Put(const HashKey* key, void* value) {
  void* previous;
  bool existed;
  PutEntry(key, value, &previous, &existed);
  return previous;
}

void* Hashtable::Get(const HashKey* key) {
  if (!m_ready) return nullptr;
  TableHold hold(m_lock);
  auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, key, qvHashLookup));
  return qvHashEntryIsLive(&entry->m_hdr) ? entry->m_value : nullptr;
}

void* Hashtable::RemoveEntry(const HashKey* key, bool* existed) {
  *existed = false;
  if (!m_ready) return nullptr;
  TableHold hold(m_lock);
  if (m_enumerating) return nullptr;
  auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, key, qvHashLookup));
  if (!qvHashEntryIsLive(&entry->m_hdr)) return nullptr;
  *existed = true;
  // Taken out first, since removal clears the entry.
  void* value = entry->m_value;
  qvHashTableOperate(&m_table, key, qvHashRemove);
  return value;
}

void* Hashtable::Remove(const HashKey* key) {
  bool existed;
  return RemoveEntry(key, &existed);
}

uint32 Hashtable::Count() {
  if (!m_ready) return 0;
  TableHold hold(m_lock);
  return m_table.m_entryCount;
}

void Hashtable::Enumerate(EnumFunc func, void* closure) {
  if (!m_ready || !func) return;
  TableHold hold(m_lock);
  // Declared after the hold, so the flag is restored before the monitor is released.
  WalkFlag walking(&m_enumerating);
  EnumArgs args{func, nullptr, closure};
  qvHashTableEnumerate(&m_table, VisitEntry, &args);
}

void Hashtable::Reset(DestroyFunc destroy, void* closure) {
  if (!m_ready) return;
  TableHold hold(m_lock);
  WalkFlag walking(&m_enumerating);
  EnumArgs args{nullptr, destroy, closure};
  qvHashTableEnumerate(&m_table, ResetEntry, &args);
}

// The values must be released here: the base destructor only finishes the table, and ClearEntry
// deletes keys, not values.
InterfaceHashtable::~InterfaceHashtable() {
  Reset(
      [](const HashKey*, void* value, void*) {
        if (value) static_cast<qvIBase*>(value)->Release();
        return true;
      },
      nullptr);
}

bool InterfaceHashtable::Put(const HashKey* key, qvIBase* value) {
  // The reference is taken before storing, so putting back the value already there cannot drop its
  // last reference when the previous one is released. That release runs after PutEntry has let go
  // of the monitor.
  if (value) value->AddRef();
  void* previous;
  bool existed;
  if (!PutEntry(key, value, &previous, &existed)) {
    if (value) value->Release();  // not stored
    return false;
  }
  if (previous) static_cast<qvIBase*>(previous)->Release();
  // False covers both a newly stored entry and a failed store.
  return existed;
}

qvIBase* InterfaceHashtable::Get(const HashKey* key) {
  if (!m_ready) return nullptr;
  // Held across lookup and AddRef; otherwise another thread could remove and release the value
  // between the two. The inner Get enters the same monitor again.
  TableHold hold(m_lock);
  auto* value = static_cast<qvIBase*>(Hashtable::Get(key));
  if (value) value->AddRef();
  return value;
}

bool InterfaceHashtable::Remove(const HashKey* key) {
  bool existed = false;
  auto* value = static_cast<qvIBase*>(RemoveEntry(key, &existed));
  if (value) value->Release();
  return existed;
}

}  // namespace kelcore
