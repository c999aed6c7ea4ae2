// qvSupportsString: one 16-bit text behind qvISupportsString.
#include <new>

#include "components/generic_constructor.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"
#include "values/supports_primitives.h"

namespace kelcore {

namespace {

// Keeps one 16-bit text in a container and copies it on the way in and out. The constructor sets
// the container up, the accessors copy to and from it, and the destructor frees it, so it is valid
// for the object's whole life.
class qvSupportsString final : public qvISupportsString {
  KEL_DECL_PLAIN_REFCOUNT(qvSupportsString)

 public:
  qvSupportsString() { KEL_WStringAlloc(&m_data, nullptr, 0, 0); }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvISupportsString>(this),
                            Iface<qvISupportsPrimitive>(this));
  }

  KEL_METHOD GetType(uint16* out) override {
    if (!out) return KEL_E_POINTER;
    *out = KEL_SUPPORTS_STRING;
    return KEL_OK;
  }
  KEL_METHOD GetData(qvWStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return KEL_WStringCopy(out, &m_data);
  }
  KEL_METHOD SetData(const qvWStringContainer* value) override {
    // Clearing the text takes an empty container, not a null pointer.
    if (!value) return KEL_E_POINTER;
    return KEL_WStringCopy(&m_data, value);
  }
  // The result is 16-bit text here, where the other primitives of this directory return char.
  KEL_METHOD ToString(char16** out) override {
    if (!out) return KEL_E_POINTER;
    *out = KEL_WStringDuplicate(&m_data);
    return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
  }

 private:
  ~qvSupportsString() { KEL_WStringFree(&m_data); }

  qvWStringContainer m_data;
};

}  // namespace

qvresult __cdecl SupportsStringConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<qvSupportsString>(outer, iid, out);
}

}  // namespace kelcore
