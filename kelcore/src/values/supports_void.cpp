// qvSupportsVoid: an untyped pointer the object does not own.
#include <string.h>

#include <new>

#include "components/generic_constructor.h"
#include "kel/memory.h"
#include "runtime/object_support.h"
#include "values/supports_primitives.h"

namespace kelcore {

namespace {

// Carries a bare pointer from SetData to GetData without looking at what it points to. The target
// is not copied, counted or freed, so whoever stores it must keep it alive for as long as it may
// be read back and used. ToString gives a fixed text that does not depend on the value.
class qvSupportsVoid final : public qvISupportsVoid {
  KEL_DECL_ATOMIC_REFCOUNT(qvSupportsVoid)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvISupportsVoid>(this),
                            Iface<qvISupportsPrimitive>(this));
  }

  KEL_METHOD GetType(uint16* out) override {
    if (!out) return KEL_E_POINTER;
    *out = KEL_SUPPORTS_VOID;
    return KEL_OK;
  }
  KEL_METHOD GetData(void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_value;
    // Null is a success as well: it is the value before the first SetData.
    return KEL_OK;
  }
  KEL_METHOD SetData(void* value) override {
    m_value = value;
    return KEL_OK;
  }
  KEL_METHOD ToString(char** out) override {
    if (!out) return KEL_E_POINTER;
    static const char kText[] = "[raw data]";
    *out = static_cast<char*>(KEL_Alloc(sizeof(kText)));
    if (!*out) return KEL_E_OUTOFMEMORY;
    // The size takes in the terminating zero.
    memcpy(*out, kText, sizeof(kText));
    return KEL_OK;
  }

 private:
  ~qvSupportsVoid() = default;

  void* m_value = nullptr;
};

}  // namespace

qvresult __cdecl SupportsVoidConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<qvSupportsVoid>(outer, iid, out);
}

}  // namespace kelcore
