// qvHashPropertyBag: the names' table, the snapshot enumerator and the typed
// accessors over variants.
#include "properties/hash_property_bag.h"

#include <string.h>

#include <new>

#include "collections/array.h"
#include "collections/double_hash_table.h"
#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "runtime/object_support.h"
#include "values/variant.h"

namespace kelcore {

namespace {

// 20-byte entries on the product target: hash word, the name (an owned
// copy), the value (held AddRef'd).
struct Entry {
  // Must stay first: the table hands out header pointers, and the code here casts them straight to
  // Entry.
  qvHashEntryHdr m_hdr;
  qvWStringContainer m_name;
  qvIVariant* m_value;
};
static_assert(sizeof(Entry) == KEL_LAYOUT(20, 32), "property bag entries");

// The key is the address of the container, not of its text, because HashName and MatchName both
// take a qvWStringContainer pointer.
const void* GetKey(qvHashTable*, qvHashEntryHdr* entry) { return &reinterpret_cast<Entry*>(entry)->m_name; }

// The text hash over the name's 16-bit units.
uint32 HashName(qvHashTable*, const void* key) {
  const auto* name = static_cast<const qvWStringContainer*>(key);
  uint32 h = 0;
  // Turns the hash left by 4 bits, then mixes in the next unit. For "ab": 0 gives 0x61, then 0x610
  // ^ 0x62 = 0x672. An empty name hashes to 0, and a zero unit inside a name is mixed in like the
  // others.
  for (uint32 i = 0; i < name->m_length; ++i) h = (h >> 28) ^ (h << 4) ^ name->m_data[i];
  return h;
}

bool MatchName(qvHashTable*, const qvHashEntryHdr* entry, const void* key) {
  const qvWStringContainer& own = reinterpret_cast<const Entry*>(entry)->m_name;
  const auto* other = static_cast<const qvWStringContainer*>(key);
  // Comparing lengths first keeps memcmp inside both buffers. The match is exact, so "Ab" and "ab"
  // are two names.
  return own.m_length == other->m_length &&
         memcmp(own.m_data, other->m_data, own.m_length * sizeof(char16)) == 0;
}

void ClearEntry(qvHashTable*, qvHashEntryHdr* hdr) {
  auto* entry = reinterpret_cast<Entry*>(hdr);
  // An entry without a value owns no name at this point: SetProperty frees a failed copy itself
  // before it removes the entry, so the name must not be freed a second time.
  if (entry->m_value) {
    KEL_WStringFree(&entry->m_name);
    entry->m_value->Release();
  }
  memset(entry, 0, sizeof(Entry));
}

const qvHashTableOps kOps = {qvHashStockAlloc, qvHashStockFree, GetKey,     HashName,
                             MatchName,        qvHashStockMove, ClearEntry, qvHashStockFinalize,
                             nullptr};

// Maps names to held variants in one hash table. The typed getters go through Typed and the typed
// setters through SetTyped, which ends in SetProperty, so entries are filled in one place only.
class qvHashPropertyBag final : public qvIWritablePropertyBag, public qvIWritableTypedPropertyBag {
  KEL_DECL_ATOMIC_REFCOUNT(qvHashPropertyBag)

 public:
  // A constructor has no result to return, so a failed table setup is kept in m_ready;
  // HashPropertyBagConstructor must test Ready before it hands the bag out.
  qvHashPropertyBag() { m_ready = qvHashTableInit(&m_table, &kOps, this, sizeof(Entry), 16); }
  bool Ready() const { return m_ready; }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIWritablePropertyBag>(this),
                            IfaceAs<qvIWritablePropertyBag>(qvIPropertyBag::kIID, this),
                            Iface<qvIWritableTypedPropertyBag>(this), Iface<qvITypedPropertyBag>(this));
  }

  KEL_METHOD GetEnumerator(qvIEnumerator** out) override;
  KEL_METHOD GetProperty(const qvWStringContainer* name, qvIVariant** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (!name) return KEL_E_POINTER;
    // Find returns a borrowed pointer; the AddRef below gives the caller a reference that outlasts
    // a later replace or delete.
    qvIVariant* value = Find(name);
    if (!value) return KEL_E_FAIL;
    value->AddRef();
    *out = value;
    return KEL_OK;
  }

  KEL_METHOD SetProperty(const qvWStringContainer* name, qvIVariant* value) override;
  KEL_METHOD DeleteProperty(const qvWStringContainer* name) override {
    if (!name) return KEL_E_POINTER;
    // Looked up first so that an unknown name is reported as KEL_E_FAIL; the result of the remove
    // is not examined.
    if (!Find(name)) return KEL_E_FAIL;
    qvHashTableOperate(&m_table, name, qvHashRemove);
    return KEL_OK;
  }

  KEL_METHOD GetPropertyAsInt32(const qvWStringContainer* name, int32* out) override {
    return Typed(name, [out](qvIVariant* v) { return v->GetAsInt32(out); });
  }
  KEL_METHOD GetPropertyAsUint32(const qvWStringContainer* name, uint32* out) override {
    return Typed(name, [out](qvIVariant* v) { return v->GetAsUint32(out); });
  }
  KEL_METHOD GetPropertyAsInt64(const qvWStringContainer* name, int64* out) override {
    return Typed(name, [out](qvIVariant* v) { return v->GetAsInt64(out); });
  }
  KEL_METHOD GetPropertyAsUint64(const qvWStringContainer* name, uint64* out) override {
    return Typed(name, [out](qvIVariant* v) { return v->GetAsUint64(out); });
  }
  KEL_METHOD GetPropertyAsDouble(const qvWStringContainer* name, double* out) override {
    return Typed(name, [out](qvIVariant* v) { return v->GetAsDouble(out); });
  }
  KEL_METHOD GetPropertyAsWideString(const qvWStringContainer* name, qvWStringContainer* out) override {
    return Typed(name, [out](qvIVariant* v) { return v->GetAsWideString(out); });
  }
  KEL_METHOD GetPropertyAsNarrowString(const qvWStringContainer* name, qvStringContainer* out) override {
    return Typed(name, [out](qvIVariant* v) { return v->GetAsNarrowString(out); });
  }
  KEL_METHOD GetPropertyAsUTF8String(const qvWStringContainer* name, qvStringContainer* out) override {
    return Typed(name, [out](qvIVariant* v) { return v->GetAsUTF8String(out); });
  }
  KEL_METHOD GetPropertyAsBool(const qvWStringContainer* name, bool* out) override {
    return Typed(name, [out](qvIVariant* v) { return v->GetAsBool(out); });
  }
  KEL_METHOD GetPropertyAsInterface(const qvWStringContainer* name, const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    // If the fetch succeeds but the variant's object is null, the success code is returned and
    // *out stays null, so a caller must test the pointer too.
    return Typed(name, [&iid, out](qvIVariant* v) {
      InterfacePtr<qvIBase> base;
      qvresult rv = v->GetAsBase(base.Receive());
      if (KEL_FAILED(rv) || !base) return rv;
      return base->QueryInterface(iid, out);
    });
  }

  KEL_METHOD SetPropertyAsInt32(const qvWStringContainer* name, int32 value) override {
    return SetTyped(name, [value](qvIWritableVariant* v) { return v->SetAsInt32(value); });
  }
  KEL_METHOD SetPropertyAsUint32(const qvWStringContainer* name, uint32 value) override {
    return SetTyped(name, [value](qvIWritableVariant* v) { return v->SetAsUint32(value); });
  }
  KEL_METHOD SetPropertyAsInt64(const qvWStringContainer* name, int64 value) override {
    return SetTyped(name, [value](qvIWritableVariant* v) { return v->SetAsInt64(value); });
  }
  KEL_METHOD SetPropertyAsUint64(const qvWStringContainer* name, uint64 value) override {
    return SetTyped(name, [value](qvIWritableVariant* v) { return v->SetAsUint64(value); });
  }
  KEL_METHOD SetPropertyAsDouble(const qvWStringContainer* name, double value) override {
    return SetTyped(name, [value](qvIWritableVariant* v) { return v->SetAsDouble(value); });
  }
  KEL_METHOD SetPropertyAsWideString(const qvWStringContainer* name, const qvWStringContainer* value) override {
    return SetTyped(name, [value](qvIWritableVariant* v) { return v->SetAsWideString(value); });
  }
  KEL_METHOD SetPropertyAsNarrowString(const qvWStringContainer* name, const qvStringContainer* value) override {
    return SetTyped(name, [value](qvIWritableVariant* v) { return v->SetAsNarrowString(value); });
  }
  KEL_METHOD SetPropertyAsUTF8String(const qvWStringContainer* name, const qvStringContainer* value) override {
    return SetTyped(name, [value](qvIWritableVariant* v) { return v->SetAsUTF8String(value); });
  }
  KEL_METHOD SetPropertyAsBool(const qvWStringContainer* name, bool value) override {
    return SetTyped(name, [value](qvIWritableVariant* v) { return v->SetAsBool(value); });
  }
  KEL_METHOD SetPropertyAsInterface(const qvWStringContainer* name, qvIBase* value) override {
    return SetTyped(name, [value](qvIWritableVariant* v) { return v->SetAsBase(value); });
  }

 private:
  ~qvHashPropertyBag() {
    if (m_ready) qvHashTableFinish(&m_table);
  }

  // Returns the held variant without a new reference, or null for an unknown name. Null cannot
  // mean a stored value, because SetProperty takes none. A miss shows in the entry not being live,
  // not in a null entry pointer.
  qvIVariant* Find(const qvWStringContainer* name) {
    auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, name, qvHashLookup));
    return qvHashEntryIsLive(&entry->m_hdr) ? entry->m_value : nullptr;
  }

  // Finds the variant and lets get convert it; the conversion's result goes back unchanged. An
  // unknown name gives KEL_E_NOT_AVAILABLE here, while GetProperty and DeleteProperty give
  // KEL_E_FAIL.
  template <class Get>
  qvresult Typed(const qvWStringContainer* name, Get get) {
    if (!name) return KEL_E_POINTER;
    qvIVariant* value = Find(name);
    if (!value) return KEL_E_NOT_AVAILABLE;
    return get(value);
  }

  // Fills a new variant and stores it through SetProperty. The variant held before is not altered,
  // so a caller who got it from GetProperty keeps the old value. If set fails, the bag stays as it
  // was.
  template <class Set>
  qvresult SetTyped(const qvWStringContainer* name, Set set) {
    if (!name) return KEL_E_POINTER;
    InterfacePtr<qvIWritableVariant> variant;
    if (KEL_FAILED(NewVariant(variant.Receive()))) return KEL_E_OUTOFMEMORY;
    qvresult rv = set(variant.Get());
    if (KEL_FAILED(rv)) return rv;
    return SetProperty(name, variant.Get());
  }

  qvHashTable m_table;
  bool m_ready = false;
};

qvresult qvHashPropertyBag::SetProperty(const qvWStringContainer* name, qvIVariant* value) {
  if (!name || !value) return KEL_E_POINTER;
  auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, name, qvHashAdd));
  if (!entry) return KEL_E_FAIL;
  // The add yields either the existing entry or a new one with a null value; only the new one
  // needs its own copy of the name.
  if (!entry->m_value) {
    KEL_WStringAlloc(&entry->m_name, nullptr, 0, 0);
    KEL_WStringCopy(&entry->m_name, name);
    // A failed copy shows as a length that differs from the source; an empty name passes, with 0
    // on both sides.
    if (entry->m_name.m_length != name->m_length) {
      KEL_WStringFree(&entry->m_name);
      // Removed by entry and not by name, because the incomplete name in the entry would not match
      // a lookup.
      qvHashTableRawRemove(&m_table, &entry->m_hdr);
      return KEL_E_FAIL;
    }
  }
  // The new reference is taken before the old one is dropped. Setting a variant whose only
  // reference is the bag's goes from 1 to 2 and back to 1 instead of through 0.
  value->AddRef();
  qvIVariant* old = entry->m_value;
  entry->m_value = value;
  if (old) old->Release();
  return KEL_OK;
}

struct Snapshot {
  qvIMutableArray* array;
  qvresult result;
};

// Wraps one entry as a qvIProperty and appends it. The first failure stops the walk and stays in
// result for GetEnumerator to return.
uint32 AddProperty(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  auto* snapshot = static_cast<Snapshot*>(arg);
  auto* entry = reinterpret_cast<Entry*>(hdr);
  InterfacePtr<qvIProperty> property;
  snapshot->result = NewProperty(&entry->m_name, entry->m_value, property.Receive());
  if (KEL_SUCCEEDED(snapshot->result)) snapshot->result = snapshot->array->AppendElement(property.Get(), false);
  return KEL_FAILED(snapshot->result) ? qvHashStop : qvHashNext;
}

// Lists the properties as they are now: names are copied, so later sets and deletes do not change
// the list, but the variants are shared with the bag. The order is that of the table.
qvresult qvHashPropertyBag::GetEnumerator(qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  InterfacePtr<qvIMutableArray> array;
  qvresult rv = NewArray(array.Receive());
  if (KEL_FAILED(rv)) return rv;
  Snapshot snapshot{array.Get(), KEL_OK};
  qvHashTableEnumerate(&m_table, AddProperty, &snapshot);
  if (KEL_FAILED(snapshot.result)) return snapshot.result;
  return array->Enumerate(out);
}

}  // namespace

qvresult __cdecl HashPropertyBagConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponentWith(
      []() -> qvHashPropertyBag* {
        auto* bag = new (std::nothrow) qvHashPropertyBag;
        // The destructor is private, so a bag without a table is destroyed by taking and dropping
        // one reference; the null then stands for the failure.
        if (bag && !bag->Ready()) {
          bag->AddRef();
          bag->Release();
          return nullptr;
        }
        return bag;
      },
      outer, iid, out);
}

}  // namespace kelcore
