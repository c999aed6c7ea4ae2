// The atom table: a double-hashing table of 8-byte entries, the table's hash
// word and a tagged pointer (bit 0 set: a static record; clear: a heap atom).
#include "services/atom_table.h"

#include <plarena.h>
#include <string.h>

#include <mutex>
#include <new>

#include "collections/double_hash_table.h"
#include "kel/memory.h"
#include "runtime/object_support.h"
#include "strings/string_ops.h"
#include "conversions/utf_conversions.h"

namespace kelcore {
namespace {

// Bit 0 is free for the tag because heap blocks and arena records both start at even addresses. A
// record at 0x1000 is stored as 0x1001 and masked back before use.
const uintptr_t kStaticTag = 1;
const uint32 kTableCapacity = 2048;
const uint32 kArenaSize = 4096;
const uint32 kArenaAlign = 4;

struct AtomEntry {
  qvHashEntryHdr m_hdr;
  uintptr_t m_atom;  // tagged; 0 only while a new entry is being filled
};
static_assert(sizeof(AtomEntry) == KEL_LAYOUT(8, 16), "atom entries are two words");

// The slots every kind of atom shares, over Derived::Text().
template <class Derived>
class AtomSlots : public qvIAtom {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIAtom>(this));
  }
  KEL_METHOD ToString(qvWStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    const char* text = Self()->Text();
    MakeEmpty(*out);
    return AppendUtf8AsUtf16(*out, text, MeasureUnits(text)) ? KEL_OK : KEL_E_OUTOFMEMORY;
  }
  KEL_METHOD ToUTF8String(qvStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return Assign(*out, Self()->Text()) ? KEL_OK : KEL_E_OUTOFMEMORY;
  }
  KEL_METHOD GetUTF8String(const char** out) override {
    if (!out) return KEL_E_POINTER;
    *out = Self()->Text();
    return KEL_OK;
  }
  KEL_METHOD Equals(const qvWStringContainer* text, bool* out) override {
    if (!text || !out) return KEL_E_POINTER;
    *out = false;
    qvStringContainer utf8;
    InitEmpty(utf8);
    const bool converted = AppendUtf16AsUtf8(utf8, text->m_data, text->m_length);
    if (converted) *out = EqualsUnits(utf8, Self()->Text());
    ReleaseData(utf8);
    return converted ? KEL_OK : KEL_E_OUTOFMEMORY;
  }
  KEL_METHOD EqualsUTF8(const qvStringContainer* text, bool* out) override {
    if (!text || !out) return KEL_E_POINTER;
    *out = EqualsUnits(*text, Self()->Text());
    return KEL_OK;
  }

 private:
  Derived* Self() { return static_cast<Derived*>(this); }
};

// A static record: the interface over a constant text, never counted.
class StaticAtom final : public AtomSlots<StaticAtom> {
 public:
  explicit StaticAtom(const char* text) : m_text(text) {}
  // The fixed answers 2 and 1 match those of a permanent heap atom and never report a last
  // release.
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  const char* Text() const { return m_text; }

 private:
  const char* m_text;
};

// A heap atom: one block holding the object and its text right after it.
class HeapAtom final : public AtomSlots<HeapAtom> {
 public:
  static HeapAtom* Make(const char* text, bool permanent);
  void Free();

  KEL_METHOD_(uint32) AddRef() override;
  KEL_METHOD_(uint32) Release() override;
  // Internal slot after those of qvIAtom.
  KEL_METHOD IsPermanent(bool* out) {
    if (!out) return KEL_E_POINTER;
    *out = m_permanent;
    return KEL_OK;
  }

  const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
  bool Permanent() const { return m_permanent; }
  // Under the table lock.
  void MakePermanent() {
    // Zeroing the count sends a Release that is already in its lock-free loop down to the locked
    // part, where it finds m_permanent set and leaves the atom alone.
    m_refCount = 0;
    m_permanent = true;
  }
  // The increment is atomic even under the lock, since holders of the atom change the count
  // through AddRef and Release without taking it. A new atom starts at 0 and gets its first
  // reference here.
  void AddRefLocked() {
    if (!m_permanent) KEL_AtomicIncrement(&m_refCount);
  }

 private:
  HeapAtom(bool permanent) : m_permanent(permanent) {}
  ~HeapAtom() = default;
  void Destroy();  // the last reference went, under the table lock

  int32 m_refCount = 0;
  bool m_permanent;
};

// Table state; g_lock guards all of it and every count change that can
// reach 0.
std::mutex g_lock;
qvHashTable g_table;
bool g_tableExists = false;
PLArenaPool g_arena;
bool g_arenaExists = false;

// An entry still being filled reads as empty text, so the table callbacks can be run on it without
// following a null pointer.
const char* TextOf(uintptr_t atom) {
  if (!atom) return "";
  if (atom & kStaticTag) return reinterpret_cast<StaticAtom*>(atom & ~kStaticTag)->Text();
  return reinterpret_cast<HeapAtom*>(atom)->Text();
}

const void* EntryKey(qvHashTable*, qvHashEntryHdr* entry) {
  return TextOf(reinterpret_cast<AtomEntry*>(entry)->m_atom);
}

bool EntryMatches(qvHashTable*, const qvHashEntryHdr* entry, const void* key) {
  return strcmp(TextOf(reinterpret_cast<const AtomEntry*>(entry)->m_atom),
                static_cast<const char*>(key)) == 0;
}

const qvHashTableOps kAtomTableOps = {
    qvHashStockAlloc,      qvHashStockFree,     EntryKey,
    qvHashStockHashString, EntryMatches,        qvHashStockMove,
    qvHashStockClear,      qvHashStockFinalize, nullptr,
};

bool EnsureTable() {
  if (g_tableExists) return true;
  g_tableExists =
      qvHashTableInit(&g_table, &kAtomTableOps, nullptr, sizeof(AtomEntry), kTableCapacity);
  return g_tableExists;
}

void DestroyTable() {
  qvHashTableFinish(&g_table);
  g_tableExists = false;
}

// The live entry for `text`, added empty when absent; null when the table
// cannot be made or take it.
AtomEntry* EntryFor(const char* text) {
  if (!EnsureTable()) return nullptr;
  return reinterpret_cast<AtomEntry*>(qvHashTableOperate(&g_table, text, qvHashAdd));
}

// Removes by address, not by text: an unfilled entry reads as "", so a lookup of the wanted text
// would not match it.
void DropEmptyEntry(AtomEntry* entry) { qvHashTableRawRemove(&g_table, &entry->m_hdr); }

// Records are built in place and are not destroyed one by one; PL_FinishArenaPool takes their
// memory back in one go.
StaticAtom* NewStaticRecord(const char* text) {
  if (!g_arenaExists) {
    PL_InitArenaPool(&g_arena, "static atoms", kArenaSize, kArenaAlign);
    g_arenaExists = true;
  }
  void* memory = nullptr;
  PL_ARENA_ALLOCATE(memory, &g_arena, sizeof(StaticAtom));
  return memory ? new (memory) StaticAtom(text) : nullptr;
}

// Frees just the permanent heap atoms. Dynamic ones still belong to their holders, and static
// records go with the arena. Entries keep their stale pointers, so the table must be destroyed
// right after.
uint32 FreePermanentAtom(qvHashTable*, qvHashEntryHdr* entry, uint32, void*) {
  const uintptr_t atom = reinterpret_cast<AtomEntry*>(entry)->m_atom;
  if (atom && !(atom & kStaticTag)) {
    HeapAtom* heap = reinterpret_cast<HeapAtom*>(atom);
    if (heap->Permanent()) heap->Free();
  }
  return qvHashNext;
}

}  // namespace

HeapAtom* HeapAtom::Make(const char* text, bool permanent) {
  const size_t length = strlen(text);
  // Keeps the sum of object, text and terminator within the 32-bit size passed to KEL_Alloc;
  // without it a huge length would wrap to a small block.
  if (length > 0xFFFFFFFFu - sizeof(HeapAtom) - 1) return nullptr;
  void* block = KEL_Alloc(static_cast<uint32>(sizeof(HeapAtom) + length + 1));
  if (!block) return nullptr;
  HeapAtom* atom = new (block) HeapAtom(permanent);
  memcpy(reinterpret_cast<char*>(atom + 1), text, length + 1);
  return atom;
}

// Undoes Make by hand: the object was placed in a KEL_Alloc block, so `delete` would give the
// memory to the wrong allocator.
void HeapAtom::Free() {
  this->~HeapAtom();
  KEL_Free(this);
}

uint32 HeapAtom::AddRef() {
  if (m_permanent) return 2;
  return static_cast<uint32>(KEL_AtomicIncrement(&m_refCount));
}

uint32 HeapAtom::Release() {
  if (m_permanent) return 1;
  // Above 1 the count falls without the lock; the step to 0 is taken under
  // it, so a request for the same text cannot revive an atom being freed.
  for (;;) {
    const int32 count = __atomic_load_n(&m_refCount, __ATOMIC_ACQUIRE);
    if (count <= 1) break;
    // With count 3 this swaps in 2 and returns it. If another thread changed the count since the
    // load, the swap fails and the loop reads it afresh.
    if (__sync_bool_compare_and_swap(&m_refCount, count, count - 1))
      return static_cast<uint32>(count - 1);
  }
  std::unique_lock<std::mutex> hold(g_lock);
  // Checked again because PermanentAtomFor or AddStaticAtoms may have converted the atom while
  // this thread waited for the lock.
  if (m_permanent) return 1;
  // A lookup may also have added a reference meanwhile: a count of 1 seen above has become 2, the
  // decrement gives 1, and the atom lives on.
  const int32 count = KEL_AtomicDecrement(&m_refCount);
  if (count != 0) return static_cast<uint32>(count);
  m_refCount = 1;
  Destroy();
  return 0;
}

void HeapAtom::Destroy() {
  // The table may be a newer one (after a shutdown) holding another atom for
  // the same text; only this atom's own entry goes.
  if (g_tableExists) {
    AtomEntry* entry =
        reinterpret_cast<AtomEntry*>(qvHashTableOperate(&g_table, Text(), qvHashLookup));
    if (qvHashEntryIsLive(&entry->m_hdr) && entry->m_atom == reinterpret_cast<uintptr_t>(this)) {
      // The key is the atom's own text, so the entry has to go before Free releases the block.
      qvHashTableOperate(&g_table, Text(), qvHashRemove);
      // Static and permanent atoms keep their entries, so one of them is enough to hold the table
      // in place.
      if (g_table.m_entryCount == 0) DestroyTable();
    }
  }
  Free();
}

qvIAtom* AtomFor(const char* text) {
  if (!text) return nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  // The lookup either finds the entry or adds one with m_atom 0, and the lock is held until that
  // is filled or dropped, so no other thread meets a half-made entry.
  AtomEntry* entry = EntryFor(text);
  if (!entry) return nullptr;
  if (!entry->m_atom) {
    HeapAtom* atom = HeapAtom::Make(text, false);
    if (!atom) {
      DropEmptyEntry(entry);
      return nullptr;
    }
    entry->m_atom = reinterpret_cast<uintptr_t>(atom);
    atom->AddRefLocked();
    return atom;
  }
  if (entry->m_atom & kStaticTag) return reinterpret_cast<StaticAtom*>(entry->m_atom & ~kStaticTag);
  HeapAtom* atom = reinterpret_cast<HeapAtom*>(entry->m_atom);
  atom->AddRefLocked();
  return atom;
}

qvIAtom* PermanentAtomFor(const char* text) {
  if (!text) return nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  AtomEntry* entry = EntryFor(text);
  if (!entry) return nullptr;
  if (!entry->m_atom) {
    HeapAtom* atom = HeapAtom::Make(text, true);
    if (!atom) {
      DropEmptyEntry(entry);
      return nullptr;
    }
    entry->m_atom = reinterpret_cast<uintptr_t>(atom);
    return atom;
  }
  if (entry->m_atom & kStaticTag) return reinterpret_cast<StaticAtom*>(entry->m_atom & ~kStaticTag);
  HeapAtom* atom = reinterpret_cast<HeapAtom*>(entry->m_atom);
  // Existing holders may still call Release on it; once permanent, those calls do nothing.
  if (!atom->Permanent()) atom->MakePermanent();
  return atom;
}

// Each row stands alone: a null text or a failed allocation puts null in its cell and the loop
// goes on. When two rows carry the same new text, the second gets the record made for the first,
// which points at the first row's text.
qvresult AddStaticAtoms(const StaticAtomEntry* entries, uint32 count) {
  if (!entries) return KEL_OK;
  std::lock_guard<std::mutex> hold(g_lock);
  for (uint32 i = 0; i < count; ++i) {
    const StaticAtomEntry& row = entries[i];
    qvIAtom* result = nullptr;
    AtomEntry* entry = row.m_text ? EntryFor(row.m_text) : nullptr;
    if (entry && !entry->m_atom) {
      StaticAtom* record = NewStaticRecord(row.m_text);
      if (record) {
        entry->m_atom = reinterpret_cast<uintptr_t>(record) | kStaticTag;
        result = record;
      } else {
        DropEmptyEntry(entry);
      }
    } else if (entry && (entry->m_atom & kStaticTag)) {
      result = reinterpret_cast<StaticAtom*>(entry->m_atom & ~kStaticTag);
    } else if (entry) {
      HeapAtom* atom = reinterpret_cast<HeapAtom*>(entry->m_atom);
      if (!atom->Permanent()) atom->MakePermanent();
      atom->AddRefLocked();
      result = atom;
    }
    if (row.m_cell) *row.m_cell = result;
  }
  return KEL_OK;
}

void AtomTableShutdown() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_tableExists) {
    qvHashTableEnumerate(&g_table, FreePermanentAtom, nullptr);
    DestroyTable();
  }
  // The arena goes after the table, whose tagged entries point into it. With no table left, a
  // dynamic atom released later skips the lookup in Destroy and just frees itself.
  if (g_arenaExists) {
    PL_FinishArenaPool(&g_arena);
    g_arenaExists = false;
  }
}

uint32 AtomTableEntryCount() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_tableExists ? g_table.m_entryCount : 0;
}

}  // namespace kelcore
