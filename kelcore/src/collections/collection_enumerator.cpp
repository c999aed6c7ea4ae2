// CollectionEnumerator and ArrayEnumerator.
#include "collections/collection_enumerator.h"

#include <new>

#include "runtime/object_support.h"

namespace kelcore {

namespace {

// The walk shared by both; Container supplies Length and Fetch.
template <class Container>
class IndexEnumerator final : public qvIEnumerator {
  KEL_DECL_ATOMIC_REFCOUNT(IndexEnumerator)

 public:
  // The container's reference is held until the destructor, so the walk stays valid after the
  // caller drops its own. Null is accepted and checked for in each method.
  explicit IndexEnumerator(typename Container::Interface* container) : m_container(container) {
    if (m_container) m_container->AddRef();
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIEnumerator>(this));
  }

  KEL_METHOD HasMoreElements(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_container && m_cursor < Container::Length(m_container);
    return KEL_OK;
  }

  KEL_METHOD GetNext(qvIBase** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    // With no container GetNext reports success with a null element, unlike the end of a real
    // walk, which gives KEL_E_UNEXPECTED.
    if (!m_container) return KEL_OK;
    if (m_cursor >= Container::Length(m_container)) return KEL_E_UNEXPECTED;
    // The cursor moves on also past an element that cannot be fetched (a
    // null one), so a walk always ends.
    return Container::Fetch(m_container, m_cursor++, out);
  }

 private:
  ~IndexEnumerator() {
    if (m_container) m_container->Release();
  }

  typename Container::Interface* m_container;
  // An index, not a link to an element: with the cursor at 2, a change that moves element 2 down
  // to 1 makes the walk pass it by. The reference count is atomic but this field is plain, so
  // threads sharing an enumerator must serialise GetNext.
  uint32 m_cursor = 0;
};

struct CollectionAccess {
  typedef qvICollection Interface;
  static uint32 Length(qvICollection* collection) {
    // Starts at 0 and the call's result is ignored, so a Count that fails without writing reads as
    // an empty collection.
    uint32 count = 0;
    collection->Count(&count);
    return count;
  }
  static qvresult Fetch(qvICollection* collection, uint32 index, qvIBase** out) {
    return collection->GetElementAt(index, out);
  }
};

struct ArrayAccess {
  typedef qvIArray Interface;
  static uint32 Length(qvIArray* array) {
    uint32 count = 0;
    array->GetLength(&count);
    return count;
  }
  static qvresult Fetch(qvIArray* array, uint32 index, qvIBase** out) {
    // Queries for qvIBase, so an element that the array stores weakly comes out as its weak
    // reference. An error from the array goes to the caller of GetNext unchanged.
    return array->QueryElementAt(index, qvIBase::kIID, reinterpret_cast<void**>(out));
  }
};

// Shared by both factories; Container fixes at compile time which interface is held and how it is
// read.
template <class Container>
qvresult Make(typename Container::Interface* container, qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  auto* enumerator = new (std::nothrow) IndexEnumerator<Container>(container);
  *out = enumerator;
  if (!enumerator) return KEL_E_OUTOFMEMORY;
  enumerator->AddRef();
  return KEL_OK;
}

}  // namespace

qvresult NewCollectionEnumerator(qvICollection* collection, qvIEnumerator** out) {
  return Make<CollectionAccess>(collection, out);
}

qvresult NewArrayEnumerator(qvIArray* array, qvIEnumerator** out) {
  return Make<ArrayAccess>(array, out);
}

}  // namespace kelcore
