// qvSupportsInterfacePointer: an object held AddRef'd and the ID of the
// interface it was stored as.
#include <string.h>

#include <new>

#include "components/generic_constructor.h"
#include "kel/memory.h"
#include "runtime/object_support.h"
#include "values/supports_primitives.h"

namespace kelcore {

namespace {

// Keeps a counted reference to one object and, beside it, an optional ID. The two are set
// independently: SetData leaves the ID as it was, and SetDataIID leaves the object. CopyID serves
// the ID in both directions, and a null ID passes through it as a success with a null result.
qvresult CopyID(const qvID* id, qvID** out) {
  *out = nullptr;
  if (!id) return KEL_OK;
  *out = static_cast<qvID*>(KEL_Alloc(sizeof(qvID)));
  if (!*out) return KEL_E_OUTOFMEMORY;
  **out = *id;
  return KEL_OK;
}

class qvSupportsInterfacePointer final : public qvISupportsInterfacePointer {
  KEL_DECL_ATOMIC_REFCOUNT(qvSupportsInterfacePointer)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvISupportsInterfacePointer>(this),
                            Iface<qvISupportsPrimitive>(this));
  }

  KEL_METHOD GetType(uint16* out) override {
    if (!out) return KEL_E_POINTER;
    *out = KEL_SUPPORTS_INTERFACE_POINTER;
    return KEL_OK;
  }
  KEL_METHOD GetData(qvIBase** out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_value;
    // The caller gets a reference of its own to release.
    if (m_value) m_value->AddRef();
    return KEL_OK;
  }
  KEL_METHOD SetData(qvIBase* value) override {
    // Taken before the old reference is dropped: if both are the same object, releasing first
    // could destroy it.
    if (value) value->AddRef();
    qvIBase* old = m_value;
    // The field changes before Release, which may run foreign code that calls back into this
    // object.
    m_value = value;
    if (old) old->Release();
    return KEL_OK;
  }
  KEL_METHOD GetDataIID(qvID** out) override {
    if (!out) return KEL_E_POINTER;
    return CopyID(m_iid, out);
  }
  KEL_METHOD SetDataIID(const qvID* iid) override {
    // Copied first, so a failed allocation leaves the old ID in place; null clears it.
    qvID* copy = nullptr;
    qvresult rv = CopyID(iid, &copy);
    if (KEL_FAILED(rv)) return rv;
    KEL_Free(m_iid);
    m_iid = copy;
    return KEL_OK;
  }
  KEL_METHOD ToString(char** out) override {
    if (!out) return KEL_E_POINTER;
    static const char kText[] = "[interface pointer]";
    *out = static_cast<char*>(KEL_Alloc(sizeof(kText)));
    if (!*out) return KEL_E_OUTOFMEMORY;
    // sizeof counts the terminating zero.
    memcpy(*out, kText, sizeof(kText));
    return KEL_OK;
  }

 private:
  ~qvSupportsInterfacePointer() {
    if (m_value) m_value->Release();
    KEL_Free(m_iid);
  }

  qvIBase* m_value = nullptr;
  qvID* m_iid = nullptr;
};

}  // namespace

qvresult __cdecl SupportsInterfacePointerConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<qvSupportsInterfacePointer>(outer, iid, out);
}

}  // namespace kelcore
