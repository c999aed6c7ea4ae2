// qvArray.
#include "collections/array.h"

#include <new>

#include "collections/collection_enumerator.h"
#include "collections/pointer_array.h"
#include "components/generic_constructor.h"
#include "kel/interface_ptr.h"
#include "kel/weak_reference.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"

namespace kelcore {

namespace {

class qvArray final : public qvIMutableArray {
  KEL_DECL_PLAIN_REFCOUNT(qvArray)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIMutableArray>(this), Iface<qvIArray>(this));
  }

  KEL_METHOD GetLength(uint32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_elements.Count();
    return KEL_OK;
  }

  KEL_METHOD QueryElementAt(uint32 index, const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    qvIBase* element = m_elements.PeekAt(index);
    // A null from PeekAt ends here, so callers get KEL_E_UNEXPECTED and a null *out. For an
    // element stored weakly the query below goes to its qvIWeakRef, not to the object behind it.
    if (!element) return KEL_E_UNEXPECTED;
    return element->QueryInterface(iid, out);
  }

  KEL_METHOD IndexOf(uint32 start, qvIBase* element, uint32* out) override {
    if (!out) return KEL_E_POINTER;
    const uint32 count = m_elements.Count();
    for (uint32 i = start; i < count; ++i) {
      // Compares bare pointers without querying for identity. A weakly stored element is therefore
      // found by its qvIWeakRef pointer, not by the object's own.
      if (m_elements.PeekAt(i) == element) {
        *out = i;
        return KEL_OK;
      }
    }
    // A miss writes *out only when the search began at 0; a search from a later index leaves the
    // caller's value alone, so the result code has to be checked.
    if (start == 0) *out = 0xFFFFFFFFu;
    return KEL_E_FAIL;
  }

  // The enumerator takes a reference on this array and reads it live, so changes made during the
  // walk affect what it returns.
  KEL_METHOD Enumerate(qvIEnumerator** out) override { return NewArrayEnumerator(this, out); }

  KEL_METHOD AppendElement(qvIBase* element, bool weak) override {
    return InsertElementAt(element, m_elements.Count(), weak);
  }

  KEL_METHOD RemoveElementAt(uint32 index) override {
    return m_elements.RemoveElementAt(index) ? KEL_OK : KEL_E_FAIL;
  }

  KEL_METHOD InsertElementAt(qvIBase* element, uint32 index, bool weak) override {
    InterfacePtr<qvIBase> stored;
    // The stored form is settled before the array is touched, so an element without weak reference
    // support leaves the contents unchanged. The local pointer holds the weak reference until the
    // array has been handed it.
    qvresult rv = Stored(element, weak, &stored);
    if (KEL_FAILED(rv)) return rv;
    return m_elements.InsertElementAt(index, stored.Get()) ? KEL_OK : KEL_E_FAIL;
  }

  KEL_METHOD ReplaceElementAt(qvIBase* element, uint32 index, bool weak) override {
    InterfacePtr<qvIBase> stored;
    qvresult rv = Stored(element, weak, &stored);
    if (KEL_FAILED(rv)) return rv;
    return m_elements.ReplaceElementAt(index, stored.Get()) ? KEL_OK : KEL_E_FAIL;
  }

  KEL_METHOD Clear() override {
    m_elements.SetCapacity(0);
    return KEL_OK;
  }

 private:
  ~qvArray() = default;

  // What an element is stored as: the object itself, or its weak reference.
  static qvresult Stored(qvIBase* element, bool weak, InterfacePtr<qvIBase>* out) {
    if (!weak) {
      *out = InterfacePtr<qvIBase>(element);
      return KEL_OK;
    }
    // A null element is refused only in the weak case, which has to query it; a strong null passes
    // on to the array.
    if (!element) return KEL_E_FAIL;
    InterfacePtr<qvIWeakRefSource> source;
    if (KEL_FAILED(element->QueryInterface(qvIWeakRefSource::kIID, source.ReceiveVoid())))
      return KEL_E_FAIL;
    InterfacePtr<qvIWeakRef> reference;
    // Success with a null reference also counts as failure, so a weak insertion never stores null
    // in place of the reference.
    if (KEL_FAILED(source->GetWeakReference(reference.Receive())) || !reference) return KEL_E_FAIL;
    *out = InterfacePtr<qvIBase>(reference.Get());
    return KEL_OK;
  }

  InterfacePointerArray m_elements;
};

}  // namespace

qvresult NewArray(qvIMutableArray** out) {
  if (!out) return KEL_E_POINTER;
  auto* array = new (std::nothrow) qvArray;
  *out = array;
  // By now *out is already null, so a failed allocation does not leave the caller with a stale
  // pointer.
  if (!array) return KEL_E_OUTOFMEMORY;
  array->AddRef();
  return KEL_OK;
}

qvresult __cdecl ArrayConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<qvArray>(outer, iid, out);
}

}  // namespace kelcore
