// "@core/supports-cstring;1": holds an 8-bit text.
#include <new>

#include "kel/memory.h"
#include "object_support.h"
#include "string_types.h"
#include "supports_primitives.h"

namespace kel {

namespace {

// Holds one 8-bit text behind a counted object, created either directly with a value or empty
// through the component constructor. Both routes meet in NewSupportsCString, which hands out the
// first reference. Getters and setters report a failed copy as out of memory, and the text is
// released with the object. The count is not atomic, so calls must stay on one thread at a time.
class SupportsCString final : public qvISupportsCString {
  KEL_DECL_PLAIN_REFCOUNT(SupportsCString)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvISupportsCString>(this),
                            Iface<qvISupportsPrimitive>(this));
  }

  KEL_METHOD GetType(uint16* out) override {
    if (!out) return KEL_E_POINTER;
    *out = KEL_SUPPORTS_TYPE_CSTRING;
    return KEL_OK;
  }

  KEL_METHOD GetData(qvStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return kel::Assign(*out, m_value.Text()) ? KEL_OK : KEL_E_OUTOFMEMORY;
  }

  KEL_METHOD SetData(const qvStringContainer* value) override {
    if (!value) return KEL_E_POINTER;
    return m_value.Assign(*value) ? KEL_OK : KEL_E_OUTOFMEMORY;
  }

  KEL_METHOD ToString(char** out) override {
    if (!out) return KEL_E_POINTER;
    *out = HeapCopy(m_value.Data(), m_value.Length());
    return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
  }

  bool SetText(const char* text, uint32 length) { return m_value.Assign(text, length); }

 private:
  ~SupportsCString() = default;

  String m_value;
};

}  // namespace

qvresult NewSupportsCString(const char* text, uint32 length, qvISupportsCString** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  SupportsCString* holder = new (std::nothrow) SupportsCString;
  if (!holder) return KEL_E_OUTOFMEMORY;
  // The count starts at 0; raising it to 1 first lets the Release on the failure path reach 0 and
  // delete the holder.
  holder->AddRef();
  if (text && !holder->SetText(text, length)) {
    holder->Release();
    return KEL_E_OUTOFMEMORY;
  }
  *out = holder;
  return KEL_OK;
}

qvresult SupportsCStringConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  qvISupportsCString* holder = nullptr;
  qvresult rv = NewSupportsCString(nullptr, 0, &holder);
  if (KEL_FAILED(rv)) return rv;
  rv = holder->QueryInterface(iid, out);
  // Gives back the creation reference: on success the count goes 1, 2, 1 and the caller's remains,
  // while a refused interface takes it to 0 and frees the holder.
  holder->Release();
  return rv;
}

}  // namespace kel
