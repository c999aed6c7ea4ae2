// "@core/supports-id;1": holds an optional 16-byte ID.
#include <cstring>
#include <new>

#include "components/generic_constructor.h"
#include "runtime/id_text.h"
#include "kel/memory.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"
#include "values/supports_id.h"

namespace kelcore {

namespace {

// Holds either no ID or a heap copy of one, with a null m_value standing for none. SetData stores
// a copy and GetData returns a new one, so caller and object share no memory. NewSupportsID goes
// through the same SetData to give a holder its first value.
class SupportsID final : public qvISupportsID {
  KEL_DECL_PLAIN_REFCOUNT(SupportsID)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvISupportsID>(this),
                            Iface<qvISupportsPrimitive>(this));
  }

  KEL_METHOD GetType(uint16* out) override {
    if (!out) return KEL_E_POINTER;
    *out = KEL_SUPPORTS_ID;
    return KEL_OK;
  }

  KEL_METHOD GetData(qvID** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    // Holding no ID is a success with a null result, so callers must test the pointer as well as
    // the code.
    if (!m_value) return KEL_OK;
    return Copy(m_value, out);
  }

  KEL_METHOD SetData(const qvID* value) override {
    // Copied before the old value is freed, so a failed allocation keeps the held ID. For a null
    // value the copy stays null, which clears the holder.
    qvID* copy = nullptr;
    if (value) {
      qvresult rv = Copy(value, &copy);
      if (KEL_FAILED(rv)) return rv;
    }
    KEL_Free(m_value);
    m_value = copy;
    return KEL_OK;
  }

  KEL_METHOD ToString(char** out) override {
    if (!out) return KEL_E_POINTER;
    if (m_value) {
      *out = IDToText(*m_value);
    } else {
      *out = static_cast<char*>(KEL_Alloc(5));
      // Four letters and the terminating zero.
      if (*out) memcpy(*out, "null", 5);
    }
    return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
  }

 private:
  ~SupportsID() { KEL_Free(m_value); }

  static qvresult Copy(const qvID* value, qvID** out) {
    *out = static_cast<qvID*>(KEL_Alloc(sizeof(qvID)));
    if (!*out) return KEL_E_OUTOFMEMORY;
    **out = *value;
    return KEL_OK;
  }

  qvID* m_value = nullptr;
};

}  // namespace

qvresult NewSupportsID(const qvID* value, qvISupportsID** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  SupportsID* holder = new (std::nothrow) SupportsID;
  if (!holder) return KEL_E_OUTOFMEMORY;
  // Taken before SetData, so that the Release below has a reference to give up.
  holder->AddRef();
  qvresult rv = holder->SetData(value);
  if (KEL_FAILED(rv)) {
    holder->Release();
    return rv;
  }
  *out = holder;
  return KEL_OK;
}

qvresult __cdecl SupportsIDConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  return ConstructComponent<SupportsID>(outer, iid, out);
}

}  // namespace kelcore
