// NameListEnumerator.
#include "collections/name_list_enumerator.h"

#include <new>
#include <utility>

#include "runtime/object_support.h"
#include "values/supports_cstring.h"

namespace {

// Hands out a list of names, moved in at creation, through two enumerator interfaces. Both read
// the same vector and advance the same m_next, so a name taken through one is not seen through the
// other. The object form wraps each name in a new string object, and the text form copies it into
// the caller's container.
class NameListEnumerator final : public qvIEnumerator, public qvIUTF8StringEnumerator {
  KEL_DECL_ATOMIC_REFCOUNT(NameListEnumerator)

 public:
  explicit NameListEnumerator(std::vector<std::string>&& names) : m_names(std::move(names)) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIEnumerator>(this),
                                     kelcore::Iface<qvIUTF8StringEnumerator>(this));
  }

  KEL_METHOD HasMoreElements(bool* out) override { return HasMore(out); }
  KEL_METHOD GetNext(qvIBase** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (m_next >= m_names.size()) return KEL_E_FAIL;
    qvISupportsCString* name = nullptr;
    qvresult rv = kelcore::NewSupportsCString(m_names[m_next].c_str(), false, &name);
    if (KEL_FAILED(rv)) return rv;
    // Advances only after the object was made, so a failed call can be repeated for the same name.
    ++m_next;
    *out = name;
    return KEL_OK;
  }

  KEL_METHOD HasMore(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_next < m_names.size();
    return KEL_OK;
  }
  KEL_METHOD GetNext(qvStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    if (m_next >= m_names.size()) return KEL_E_FAIL;
    // The position moves before the copy, so the name counts as taken whatever the copy returns.
    const std::string& name = m_names[m_next++];
    return KEL_StringSetData(out, name.data(), static_cast<uint32>(name.size()));
  }

 private:
  ~NameListEnumerator() = default;

  std::vector<std::string> m_names;
  size_t m_next = 0;
};

}  // namespace

namespace kelcore {

qvresult NewNameListEnumerator(std::vector<std::string>&& names, qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  // If the allocation fails the constructor never runs, so the caller's names have not been moved
  // from.
  auto* enumerator = new (std::nothrow) NameListEnumerator(std::move(names));
  *out = enumerator;
  if (!enumerator) return KEL_E_OUTOFMEMORY;
  enumerator->AddRef();
  return KEL_OK;
}

}  // namespace kelcore
