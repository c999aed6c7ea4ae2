// qvPropertyElement: one name/value pair of the persistent properties.
#include <string.h>
#include <wchar.h>

#include <new>

#include "properties/persistent_properties.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"

namespace kelcore {

namespace {

// Keeps the pair in two containers of its own. Setters and getters run the string copy calls
// between these and the caller's containers and return that call's result, so a failed copy
// reaches the caller.
class qvPropertyElement final : public qvIPropertyElement {
  KEL_DECL_PLAIN_REFCOUNT(qvPropertyElement)

 public:
  qvPropertyElement() {
    // Both containers are set up before anything else touches them, so the destructor can free
    // them even when Fill fails.
    KEL_StringAlloc(&m_key, nullptr, 0, 0);
    KEL_WStringAlloc(&m_value, nullptr, 0, 0);
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIPropertyElement>(this));
  }

  KEL_METHOD GetKey(qvStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return KEL_StringCopy(out, &m_key);
  }
  KEL_METHOD SetKey(const qvStringContainer* key) override {
    if (!key) return KEL_E_POINTER;
    return KEL_StringCopy(&m_key, key);
  }
  KEL_METHOD GetValue(qvWStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return KEL_WStringCopy(out, &m_value);
  }
  KEL_METHOD SetValue(const qvWStringContainer* value) override {
    if (!value) return KEL_E_POINTER;
    return KEL_WStringCopy(&m_value, value);
  }

  // False when a copy could not be made.
  bool Fill(const char* key, const char16* value) {
    KEL_StringSetData(&m_key, key, KEL_STRING_MEASURE);
    KEL_WStringSetData(&m_value, value, KEL_STRING_MEASURE);
    // Success is judged by the stored lengths: a failed copy leaves a length other than the
    // source's. Neither pointer may be null, since strlen and wcslen read through them.
    return m_key.m_length == strlen(key) && m_value.m_length == wcslen(value);
  }

 private:
  ~qvPropertyElement() {
    KEL_StringFree(&m_key);
    KEL_WStringFree(&m_value);
  }

  qvStringContainer m_key;
  qvWStringContainer m_value;
};

}  // namespace

qvresult NewPropertyElement(const char* key, const char16* value, qvIPropertyElement** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  auto* element = new (std::nothrow) qvPropertyElement;
  if (!element) return KEL_E_OUTOFMEMORY;
  // This reference is the one the caller receives. Taking it before Fill lets the failure path
  // dispose of the element through Release, as the destructor is private.
  element->AddRef();
  if (!element->Fill(key, value)) {
    element->Release();
    return KEL_E_OUTOFMEMORY;
  }
  *out = element;
  return KEL_OK;
}

}  // namespace kelcore
