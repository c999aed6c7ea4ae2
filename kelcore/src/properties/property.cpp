// qvProperty: one entry of a property bag's snapshot.
#include <new>

#include "properties/hash_property_bag.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"

namespace kelcore {

namespace {

class qvProperty final : public qvIProperty {
  KEL_DECL_PLAIN_REFCOUNT(qvProperty)

 public:
  // Starts with an empty name so that the destructor can free it even if SetName fails. The value
  // must not be null, which NewProperty checks.
  explicit qvProperty(qvIVariant* value) : m_value(value) {
    KEL_WStringAlloc(&m_name, nullptr, 0, 0);
    m_value->AddRef();
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIProperty>(this));
  }
  KEL_METHOD GetName(qvWStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return KEL_WStringCopy(out, &m_name);
  }
  // The variant itself is handed out, not a copy, with a reference for the caller.
  KEL_METHOD GetValue(qvIVariant** out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_value;
    m_value->AddRef();
    return KEL_OK;
  }

  bool SetName(const qvWStringContainer* name) {
    KEL_WStringCopy(&m_name, name);
    // A failed copy shows as a length different from the source.
    return m_name.m_length == name->m_length;
  }

 private:
  ~qvProperty() {
    KEL_WStringFree(&m_name);
    m_value->Release();
  }

  qvWStringContainer m_name;
  qvIVariant* m_value;
};

}  // namespace

qvresult NewProperty(const qvWStringContainer* name, qvIVariant* value, qvIProperty** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!name || !value) return KEL_E_POINTER;
  auto* property = new (std::nothrow) qvProperty(value);
  if (!property) return KEL_E_OUTOFMEMORY;
  // Taken before SetName so that Release can destroy the object on failure; on success this same
  // reference passes to the caller.
  property->AddRef();
  if (!property->SetName(name)) {
    property->Release();
    return KEL_E_OUTOFMEMORY;
  }
  *out = property;
  return KEL_OK;
}

}  // namespace kelcore
