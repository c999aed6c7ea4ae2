/*
 * Walks one enumerator to its end and then a second, presenting the elements of both as one
 * sequence. The move to the second happens in HasMoreElements alone; GetNext reads from whichever
 * source that call last settled on, so callers must ask HasMoreElements before each GetNext. Both
 * sources are kept referenced for the object's whole life, and the factory builds one only when
 * neither is null.
 */
#include "collections/union_enumerator.h"

#include <new>

#include "runtime/object_support.h"

namespace kelcore {
namespace {

class UnionEnumerator final : public qvIEnumerator {
  KEL_DECL_ATOMIC_REFCOUNT(UnionEnumerator)

 public:
  UnionEnumerator(qvIEnumerator* first, qvIEnumerator* second) : m_first(first), m_second(second) {
    m_first->AddRef();
    m_second->AddRef();
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIEnumerator>(this));
  }

  KEL_METHOD HasMoreElements(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = false;
    if (m_done) return KEL_OK;
    if (!m_onSecond) {
      qvresult rv = m_first->HasMoreElements(out);
      if (rv < 0) return rv;
      if (*out) return KEL_OK;
      m_onSecond = true;
    }
    qvresult rv = m_second->HasMoreElements(out);
    if (rv < 0) return rv;
    // Latched: once both sources have run out the union stays finished, even if one would later
    // report more.
    if (!*out) m_done = true;
    return KEL_OK;
  }

  KEL_METHOD GetNext(qvIBase** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (m_done) return KEL_E_UNEXPECTED;
    return (m_onSecond ? m_second : m_first)->GetNext(out);
  }

 private:
  ~UnionEnumerator() {
    m_first->Release();
    m_second->Release();
  }

  qvIEnumerator* m_first;
  qvIEnumerator* m_second;
  bool m_done = false;
  bool m_onSecond = false;
};

}  // namespace

qvresult NewUnionEnumerator(qvIEnumerator* first, qvIEnumerator* second, qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!first || !second) {
    *out = first ? first : second;
    if (*out) (*out)->AddRef();
    return KEL_OK;
  }
  auto* both = new (std::nothrow) UnionEnumerator(first, second);
  if (!both) return KEL_E_OUTOFMEMORY;
  both->AddRef();
  *out = both;
  return KEL_OK;
}

}  // namespace kelcore
