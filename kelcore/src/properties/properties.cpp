// qvProperties: the names' table, and the inner part that keeps the
// object's own identity when an outer object controls it.
#include "properties/properties.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "collections/double_hash_table.h"
#include "kel/memory.h"
#include "runtime/object_support.h"
#include "strings/string_ops.h"

namespace kelcore {

namespace {

// 12-byte entries on the product target: hash word, name (C-heap copy),
// value (held AddRef'd, may be null).
struct Entry {
  qvHashEntryHdr m_hdr;
  char* m_name;
  qvIBase* m_value;
};
static_assert(sizeof(Entry) == KEL_LAYOUT(12, 24), "properties entries");

// Both fields may be null: free accepts a null name, and Set allows a null value.
void ClearEntry(qvHashTable*, qvHashEntryHdr* hdr) {
  auto* entry = reinterpret_cast<Entry*>(hdr);
  free(entry->m_name);
  if (entry->m_value) entry->m_value->Release();
  memset(entry, 0, sizeof(Entry));
}

const qvHashTableOps kOps = {qvHashStockAlloc, qvHashStockFree, qvHashStubGetKey,   qvHashStockHashString,
                             qvHashStubMatchString, qvHashStockMove, ClearEntry, qvHashStockFinalize,
                             nullptr};

// The interface's reference calls go to m_controller, while the real count is kept here and
// changed through m_inner. Without an outer object the controller is m_inner itself, so both paths
// meet.
class qvProperties final : public qvIProperties {
 public:
  explicit qvProperties(qvIBase* outer) : m_inner(this), m_controller(outer ? outer : &m_inner) {
    m_ready = qvHashTableInit(&m_table, &kOps, this, sizeof(Entry), 16);
  }

  bool Ready() const { return m_ready; }
  qvIBase* Inner() { return &m_inner; }

  // The qvIBase slots of the properties table belong to the controller.
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override { return m_controller->QueryInterface(iid, out); }
  KEL_METHOD_(uint32) AddRef() override { return m_controller->AddRef(); }
  KEL_METHOD_(uint32) Release() override { return m_controller->Release(); }

  KEL_METHOD Get(const char* name, const qvID& iid, void** out) override {
    if (!name || !out) return KEL_E_POINTER;
    *out = nullptr;
    Entry* entry = Find(name);
    if (!entry) return KEL_E_FAIL;
    // A name set to null exists but has no object; an unknown name gives KEL_E_FAIL instead.
    if (!entry->m_value) return KEL_E_NOINTERFACE;
    return entry->m_value->QueryInterface(iid, out);
  }

  KEL_METHOD Set(const char* name, qvIBase* value) override {
    if (!name) return KEL_E_POINTER;
    auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, name, qvHashAdd));
    if (!entry) return KEL_E_FAIL;
    // A null name marks a new entry, which needs its own copy because the caller's text is only
    // borrowed for the call.
    if (!entry->m_name) {
      entry->m_name = CHeapCopy(name);
      if (!entry->m_name) {
        // Removed by entry, since without a name it cannot be found by key.
        qvHashTableRawRemove(&m_table, &entry->m_hdr);
        return KEL_E_FAIL;
      }
    }
    // Taken before the old reference is dropped, so setting the object already held cannot destroy
    // it. The old one is released last, when the entry is complete, because that release may run
    // other objects' code.
    if (value) value->AddRef();
    qvIBase* old = entry->m_value;
    entry->m_value = value;
    if (old) old->Release();
    return KEL_OK;
  }

  // True also for a name whose value is null.
  KEL_METHOD Has(const char* name, bool* out) override {
    if (!name || !out) return KEL_E_POINTER;
    *out = Find(name) != nullptr;
    return KEL_OK;
  }

  KEL_METHOD Undefine(const char* name) override {
    if (!name) return KEL_E_POINTER;
    if (!Find(name)) return KEL_E_FAIL;
    qvHashTableOperate(&m_table, name, qvHashRemove);
    return KEL_OK;
  }

  KEL_METHOD GetKeys(uint32* count, char*** keys) override;

 private:
  // The inner part: the object's own qvIBase, whatever controls it.
  class InnerPart final : public qvIBase {
   public:
    explicit InnerPart(qvProperties* owner) : m_owner(owner) {}
    // Answers qvIBase with this inner part and not with m_owner, whose calls would go back to the
    // outer object.
    KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
      return QueryInterfaceIn({{&qvIBase::kIID, this}, {&qvIProperties::kIID, m_owner}}, iid, out);
    }
    KEL_METHOD_(uint32) AddRef() override { return ++m_owner->m_refCount; }
    KEL_METHOD_(uint32) Release() override {
      const uint32 count = --m_owner->m_refCount;
      if (count == 0) {
        // Destruction releases the held objects, and one of them may take and drop a reference on
        // this object. Starting from 1, such a pair goes to 2 and back, so the object is not
        // deleted twice.
        m_owner->m_refCount = 1;
        delete m_owner;
      }
      return count;
    }

   private:
    qvProperties* m_owner;
  };

  ~qvProperties() {
    if (m_ready) qvHashTableFinish(&m_table);
  }

  Entry* Find(const char* name) {
    auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, name, qvHashLookup));
    return qvHashEntryIsLive(&entry->m_hdr) ? entry : nullptr;
  }

  InnerPart m_inner;
  // Not AddRef'd: the outer object holds the inner part, and a reference back would keep both
  // alive.
  qvIBase* m_controller;
  uint32 m_refCount = 0;
  qvHashTable m_table;
  bool m_ready = false;
};

struct KeyCopies {
  char** keys;
  uint32 filled;
  bool failed;
};

uint32 CopyKey(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  auto* copies = static_cast<KeyCopies*>(arg);
  const char* name = reinterpret_cast<Entry*>(hdr)->m_name;
  char* copy = HeapCopy(name, uint32(strlen(name)));
  if (!copy) {
    copies->failed = true;
    return qvHashStop;
  }
  copies->keys[copies->filled++] = copy;
  return qvHashNext;
}

// The array and its strings come from the KEL heap and pass to the caller. Both results stay 0 and
// null unless every name was copied; after a failure the copies made so far are freed.
qvresult qvProperties::GetKeys(uint32* count, char*** keys) {
  if (!count || !keys) return KEL_E_POINTER;
  *count = 0;
  *keys = nullptr;
  const uint32 entries = m_table.m_entryCount;
  if (entries == 0) return KEL_OK;  // no names, no array
  KeyCopies copies{static_cast<char**>(KEL_Alloc(entries * uint32(sizeof(char*)))), 0, false};
  if (!copies.keys) return KEL_E_OUTOFMEMORY;
  qvHashTableEnumerate(&m_table, CopyKey, &copies);
  if (copies.failed) {
    for (uint32 i = 0; i < copies.filled; ++i) KEL_Free(copies.keys[i]);
    KEL_Free(copies.keys);
    return KEL_E_OUTOFMEMORY;
  }
  *count = copies.filled;
  *keys = copies.keys;
  return KEL_OK;
}

}  // namespace

qvresult __cdecl PropertiesConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (out) *out = nullptr;
  if (!out) return KEL_E_POINTER;
  // Under an outer object only the inner part may be handed out, as the properties interface sends
  // its qvIBase calls to the outer object.
  if (outer && iid != qvIBase::kIID) return KEL_E_INVALIDARG;
  auto* properties = new (std::nothrow) qvProperties(outer);
  if (!properties) return KEL_E_OUTOFMEMORY;
  qvIBase* inner = properties->Inner();
  // Keeps the object alive through the query. On success the count goes 1, 2, 1 and the caller
  // holds the last reference; if the query fails, the Release after it reaches 0 and deletes the
  // object.
  inner->AddRef();
  if (!properties->Ready()) {
    inner->Release();
    return KEL_E_OUTOFMEMORY;
  }
  qvresult rv = inner->QueryInterface(iid, out);
  inner->Release();
  return rv;
}

}  // namespace kelcore
