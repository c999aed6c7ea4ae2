// ListEnumerator.
#include "collections/list_enumerator.h"

#include <new>

#include "runtime/object_support.h"

namespace kelcore {

namespace {

// Walks a supports array with one signed cursor shared by the bidirectional calls and by
// HasMoreElements and GetNext, so mixing the two styles moves a single position. The cursor rests
// at -1 before the first element and at the count after the last. The count is read again at each
// call, so changes to the array show at once.
class ListEnumerator final : public qvIBidirectionalEnumerator, public qvIEnumerator {
  KEL_DECL_ATOMIC_REFCOUNT(ListEnumerator)

 public:
  ListEnumerator(qvISupportsArray* array, bool enumeratorView)
      : m_array(array), m_enumeratorView(enumeratorView) {
    m_array->AddRef();
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    // The plain form does not answer for qvIEnumerator, although the class implements it.
    if (!m_enumeratorView) {
      return QueryInterfaceOf(this, iid, out, Iface<qvIBidirectionalEnumerator>(this),
                              Iface<qvIListEnumerator>(this));
    }
    return QueryInterfaceOf(this, iid, out, Iface<qvIBidirectionalEnumerator>(this),
                            Iface<qvIListEnumerator>(this), Iface<qvIEnumerator>(this));
  }

  KEL_METHOD First() override {
    m_cursor = 0;
    return Length() > 0 ? KEL_OK : KEL_E_FAIL;
  }
  KEL_METHOD Next() override {
    const int64 count = Length();
    // Stops at the end: with three elements the cursor goes 0, 1, 2, 3 and stays at 3, from where
    // Prev returns to 2.
    if (m_cursor < count) ++m_cursor;
    return m_cursor < count ? KEL_OK : KEL_E_FAIL;
  }
  KEL_METHOD CurrentItem(qvIBase** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (!Inside()) return KEL_E_FAIL;
    *out = m_array->ElementAt(uint32(m_cursor));
    return KEL_OK;
  }
  // Gives 1 while an element is under the cursor and 0 when it is off either end, so the result is
  // not a plain boolean.
  KEL_METHOD IsDone() override { return Inside() ? 1 : 0; }
  KEL_METHOD Last() override {
    // An empty array gives -1, which is reported as failure.
    m_cursor = int32(Length() - 1);
    return m_cursor >= 0 ? KEL_OK : KEL_E_FAIL;
  }
  KEL_METHOD Prev() override {
    if (m_cursor >= 0) --m_cursor;
    return m_cursor >= 0 ? KEL_OK : KEL_E_FAIL;
  }

  KEL_METHOD HasMoreElements(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = Inside();
    return KEL_OK;
  }
  KEL_METHOD GetNext(qvIBase** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (!Inside()) return KEL_E_FAIL;
    *out = m_array->ElementAt(uint32(m_cursor++));
    return KEL_OK;
  }

 private:
  ~ListEnumerator() { m_array->Release(); }

  // Widened to 64 bits so that comparisons with a cursor of -1 stay signed.
  int64 Length() const {
    uint32 count = 0;
    m_array->Count(&count);
    return count;
  }
  bool Inside() const { return m_cursor >= 0 && m_cursor < Length(); }

  qvISupportsArray* m_array;
  int32 m_cursor = 0;
  const bool m_enumeratorView;
};

qvresult Make(qvISupportsArray* array, bool enumeratorView, qvIBidirectionalEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // Checked here because the constructor calls AddRef on the array without a test.
  if (!array) return KEL_E_POINTER;
  auto* enumerator = new (std::nothrow) ListEnumerator(array, enumeratorView);
  if (!enumerator) return KEL_E_OUTOFMEMORY;
  enumerator->AddRef();
  *out = enumerator;
  return KEL_OK;
}

}  // namespace

qvresult NewListEnumerator(qvISupportsArray* array, qvIBidirectionalEnumerator** out) {
  return Make(array, false, out);
}

qvresult NewSnapshotEnumerator(qvISupportsArray* array, qvIBidirectionalEnumerator** out) {
  return Make(array, true, out);
}

}  // namespace kelcore
