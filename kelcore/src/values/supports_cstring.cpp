// qvSupportsCString: one 8-bit text behind qvISupportsCString.
#include "values/supports_cstring.h"

#include <new>

#include "components/generic_constructor.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"

namespace {

// Holds one 8-bit text in a container of its own and copies it on the way in and out. The text is
// written through SetData, which a read-only object refuses, or through SetText, which is outside
// the interface and ignores that flag. NewSupportsCString relies on this to fill a read-only
// object before handing it over. Component construction passes no flag, so those objects are
// writable and start empty.
class qvSupportsCString final : public qvISupportsCString {
  KEL_DECL_PLAIN_REFCOUNT(qvSupportsCString)

 public:
  explicit qvSupportsCString(bool readOnly = false) : m_readOnly(readOnly) {
    // Later copies and the destructor's free need a container already set up, so an empty one is
    // made here.
    KEL_StringAlloc(&m_data, nullptr, 0, 0);
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvISupportsCString>(this),
                                     kelcore::Iface<qvISupportsPrimitive>(this));
  }

  KEL_METHOD GetType(uint16* out) override {
    if (!out) return KEL_E_POINTER;
    *out = KEL_SUPPORTS_CSTRING;
    return KEL_OK;
  }
  KEL_METHOD GetData(qvStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return KEL_StringCopy(out, &m_data);
  }
  KEL_METHOD SetData(const qvStringContainer* value) override {
    // Tested before the pointer, so a read-only object gives this answer for null too.
    if (m_readOnly) return KEL_E_NOTIMPL;
    if (!value) return KEL_E_POINTER;
    return KEL_StringCopy(&m_data, value);
  }
  KEL_METHOD ToString(char** out) override {
    if (!out) return KEL_E_POINTER;
    *out = KEL_StringDuplicate(&m_data);
    return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
  }

  qvresult SetText(const char* text) { return KEL_StringSetData(&m_data, text, KEL_STRING_MEASURE); }

 private:
  ~qvSupportsCString() { KEL_StringFree(&m_data); }

  qvStringContainer m_data;
  bool m_readOnly;
};

}  // namespace

namespace kelcore {

qvresult __cdecl SupportsCStringConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<qvSupportsCString>(outer, iid, out);
}

qvresult NewSupportsCString(const char* text, bool readOnly, qvISupportsCString** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  auto* primitive = new (std::nothrow) qvSupportsCString(readOnly);
  if (!primitive) return KEL_E_OUTOFMEMORY;
  primitive->AddRef();
  // A null text leaves the empty string set up by the constructor.
  if (text) primitive->SetText(text);
  *out = primitive;
  return KEL_OK;
}

}  // namespace kelcore
