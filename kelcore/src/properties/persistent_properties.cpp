// qvPersistentProperties: the table of arena copies and its enumeration.
#include "properties/persistent_properties.h"

#include <string.h>

#include <new>
#include <string>

#include "collections/collection_enumerator.h"
#include "collections/double_hash_table.h"
#include "collections/supports_array.h"
#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "runtime/arena.h"
#include "runtime/object_support.h"
#include "runtime/boundary.h"

namespace kelcore {

namespace {

// 12-byte entries on the product target: hash word, name, value (arena copies).
struct Entry {
  qvHashEntryHdr m_hdr;
  const char* m_name;
  const char16* m_value;
};
static_assert(sizeof(Entry) == KEL_LAYOUT(12, 24), "persistent properties entries");

// Stock clearing is enough: an entry owns nothing by itself, since both of its texts belong to the
// arena.
const qvHashTableOps kOps = {qvHashStockAlloc, qvHashStockFree, qvHashStubGetKey,   qvHashStockHashString,
                             qvHashStubMatchString, qvHashStockMove, qvHashStockClear, qvHashStockFinalize,
                             nullptr};

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. Above 0xFFFFFFFC the addition would
// wrap, which the size limit in SetStringProperty rules out.
uint32 Round4(uint32 bytes) { return (bytes + 3) & ~3u; }

class qvPersistentProperties final : public qvIPersistentProperties {
  KEL_DECL_ATOMIC_REFCOUNT(qvPersistentProperties)

 public:
  qvPersistentProperties() : m_arena("persistent-properties", 2048) {
    m_ready = qvHashTableInit(&m_table, &kOps, this, sizeof(Entry), 20);
  }
  bool Ready() const { return m_ready; }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIPersistentProperties>(this), Iface<qvIProperties>(this));
  }

  KEL_METHOD Get(const char*, const qvID&, void**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Set(const char*, qvIBase*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Has(const char*, bool*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Undefine(const char*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetKeys(uint32*, char***) override { return KEL_E_NOTIMPL; }

  KEL_METHOD Load(qvIInputStream* stream) override {
    if (!stream) return KEL_E_POINTER;
    // Pairs come back through SetStringProperty of the receiver, or of this object when none was
    // set.
    return LoadPropertiesText(stream, m_receiver ? m_receiver : this);
  }
  KEL_METHOD Save(qvIOutputStream*, const qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD SetReceiver(qvIPersistentProperties* receiver) override {
    // Null is ignored, so a receiver once set can be replaced but not removed. The pointer is kept
    // without a reference.
    if (receiver) m_receiver = receiver;
    return KEL_OK;
  }
  KEL_METHOD Enumerate(qvIEnumerator** out) override;

  KEL_METHOD GetStringProperty(const qvStringContainer* name, qvWStringContainer* out) override {
    if (!name || !out) return KEL_E_POINTER;
    Entry* entry = Find(name);
    if (!entry) return KEL_E_FAIL;
    // The entry keeps no length, so the text is measured up to its zero unit; a value with a zero
    // inside comes back only up to it.
    KEL_WStringSetData(out, entry->m_value, KEL_STRING_MEASURE);
    return KEL_OK;
  }

  KEL_METHOD SetStringProperty(const qvStringContainer* name, const qvWStringContainer* value,
                               qvWStringContainer* oldValue) override;

 private:
  ~qvPersistentProperties() {
    if (m_ready) qvHashTableFinish(&m_table);
  }

  // The entry of a name, looked up by its zero-terminated text.
  Entry* Find(const qvStringContainer* name) {
    // The name's text need not be zero-terminated, but the table's string key must be, hence the
    // copy. Making it can throw, and the exception must not leave the interface call; it is
    // reported and the name counts as not found.
    try {
      const std::string key(name->m_data, name->m_length);
      auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, key.c_str(), qvHashLookup));
      return qvHashEntryIsLive(&entry->m_hdr) ? entry : nullptr;
    } catch (...) {
      ReportException("looking up a property");
      return nullptr;
    }
  }

  Arena m_arena;
  qvHashTable m_table;
  bool m_ready = false;
  qvIPersistentProperties* m_receiver = nullptr;
};

// Stores new arena copies of both texts. Replacing a value does not free the earlier copies, so
// memory grows with each set of the same name.
qvresult qvPersistentProperties::SetStringProperty(const qvStringContainer* name, const qvWStringContainer* value,
                                                   qvWStringContainer* oldValue) {
  if (!name || !value) return KEL_E_POINTER;
  if (!m_ready) return KEL_E_FAIL;
  // oldValue is written only if the name was already present; otherwise the caller's container
  // keeps what it had.
  if (Entry* entry = Find(name)) {
    if (oldValue) KEL_WStringSetData(oldValue, entry->m_value, KEL_STRING_MEASURE);
  }
  // Zero-terminated copies, each rounded up to 4 bytes.
  const uint64 nameBytes = uint64(name->m_length) + 1;
  const uint64 valueBytes = (uint64(value->m_length) + 1) * sizeof(char16);
  // Sizes are computed in 64 bits and limited before the casts to 32. A value of 4 units needs (4
  // + 1) * 2 = 10 bytes and takes 12.
  if (nameBytes > 0x7FFFFFF0u || valueBytes > 0x7FFFFFF0u) return KEL_E_OUTOFMEMORY;
  auto* nameCopy = static_cast<char*>(m_arena.Allocate(Round4(uint32(nameBytes))));
  auto* valueCopy = static_cast<char16*>(m_arena.Allocate(Round4(uint32(valueBytes))));
  if (!nameCopy || !valueCopy) return KEL_E_OUTOFMEMORY;
  memcpy(nameCopy, name->m_data, name->m_length);
  nameCopy[name->m_length] = '\0';
  memcpy(valueCopy, value->m_data, value->m_length * sizeof(char16));
  valueCopy[value->m_length] = 0;

  // Added only after both copies exist, so a failed allocation leaves the table as it was. For a
  // known name this returns its entry, and both pointers then move to the new copies.
  auto* entry = reinterpret_cast<Entry*>(qvHashTableOperate(&m_table, nameCopy, qvHashAdd));
  if (!entry) return KEL_E_FAIL;
  entry->m_name = nameCopy;
  entry->m_value = valueCopy;
  return KEL_OK;
}

struct Elements {
  qvISupportsArray* array;
  qvresult result;
};

// Makes one element and appends it. AppendElement reports failure as false, which is turned into
// an error code here to stop the walk.
uint32 AddElement(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  auto* elements = static_cast<Elements*>(arg);
  const auto* entry = reinterpret_cast<Entry*>(hdr);
  InterfacePtr<qvIPropertyElement> element;
  elements->result = NewPropertyElement(entry->m_name, entry->m_value, element.Receive());
  if (KEL_SUCCEEDED(elements->result) && !elements->array->AppendElement(element.Get()))
    elements->result = KEL_E_OUTOFMEMORY;
  return KEL_FAILED(elements->result) ? qvHashStop : qvHashNext;
}

qvresult qvPersistentProperties::Enumerate(qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  InterfacePtr<qvISupportsArray> array;
  qvresult rv = NewSupportsArray(array.Receive());
  if (KEL_FAILED(rv)) return rv;
  Elements elements{array.Get(), KEL_OK};
  // The walk fills an array of name and value copies, so the enumerator does not see later changes
  // to the table. An empty table leaves the initial KEL_OK.
  qvHashTableEnumerate(&m_table, AddElement, &elements);
  if (KEL_FAILED(elements.result)) return KEL_E_OUTOFMEMORY;
  return NewCollectionEnumerator(array.Get(), out);
}

}  // namespace

qvresult __cdecl PersistentPropertiesConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponentWith(
      []() -> qvPersistentProperties* {
        auto* properties = new (std::nothrow) qvPersistentProperties;
        // Taking and dropping a reference runs the private destructor, which skips the table
        // because m_ready is false.
        if (properties && !properties->Ready()) {
          properties->AddRef();
          properties->Release();
          return nullptr;
        }
        return properties;
      },
      outer, iid, out);
}

}  // namespace kelcore
