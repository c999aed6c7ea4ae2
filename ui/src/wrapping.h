// Making the pooled dispatch objects that members hand out, one at a time
// or as the arrays of VARIANTs a script receives.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <winkit/com_ptr.h>
#include <winkit/pooled_object.h>

#include "conversions.h"
#include "kelcore.h"

namespace ui {

// A list as the repository module returns it: a count and a KEL_Alloc'd
// array of referenced objects. The holder releases every element and frees
// the array.
template <class O>
class OutsideList {
 public:
  OutsideList() = default;
  ~OutsideList() { Reset(); }
  OutsideList(const OutsideList&) = delete;
  OutsideList& operator=(const OutsideList&) = delete;

  uint32* CountOut() { return &m_count; }
  O*** ArrayOut() { return &m_array; }
  // What the module returned; no elements when it gave no array.
  uint32 Count() const { return m_array ? m_count : 0; }
  O* operator[](uint32 i) const { return m_array[i]; }

  void Reset() {
    if (m_array) {
      for (uint32 i = 0; i < m_count; ++i) {
        if (m_array[i]) m_array[i]->Release();
      }
      KEL_Free(m_array);
    }
    m_array = nullptr;
    m_count = 0;
  }

 private:
  uint32 m_count = 0;
  O** m_array = nullptr;
};

// A pooled wrapper of class T holding `object` (may be null), as IDispatch
// with one reference. T::Attach(O*) attaches it.
template <class T, class O>
HRESULT MakePooled(O* object, IDispatch** out) {
  *out = nullptr;
  auto wrapper = winkit::ComPtr<winkit::PooledObject<T>>::Adopt(winkit::PooledObject<T>::Take());
  if (!wrapper) return E_OUTOFMEMORY;
  HRESULT hr = wrapper->Attach(object);
  if (SUCCEEDED(hr)) hr = wrapper->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
  return hr;
}

// The pooled wrapper of class T for `object` into a VARIANT (cleared by the
// caller); VT_EMPTY when it cannot be made.
template <class T, class O>
void PutWrapper(O* object, VARIANT* element) {
  IDispatch* wrapper;
  if (FAILED(MakePooled<T>(object, &wrapper))) return;
  V_VT(element) = VT_DISPATCH;
  V_DISPATCH(element) = wrapper;
}

// The elements of `list` from index `first` of `array` on, each as a pooled
// wrapper of class T; an element whose wrapper cannot be made stays VT_EMPTY.
template <class T, class O>
void FillWrappers(const OutsideList<O>& list, SAFEARRAY* array, LONG first) {
  VARIANT* elements = nullptr;
  if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&elements)))) return;
  for (uint32 i = 0; i < list.Count(); ++i) PutWrapper<T>(list[i], &elements[first + LONG(i)]);
  SafeArrayUnaccessData(array);
}

// `*out` (cleared by the caller) becomes an array of the list's pooled
// wrappers; an array that cannot be made gives the empty array.
template <class T, class O>
HRESULT WrapArray(const OutsideList<O>& list, VARIANT* out) {
  SAFEARRAY* array;
  if (FAILED(CreateVariantArray(list.Count(), &array))) return EmptyVariantArray(out);
  FillWrappers<T>(list, array, 0);
  V_VT(out) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(out) = array;
  return S_OK;
}

// An array member's frame: E_POINTER for a null out, the out VARIANT
// cleared (its failure returned), S_FALSE with nothing attached; then the
// list is read and wrapped, and a failing read gives the empty array.
template <class T, class O, class Read>
HRESULT GetWrappedArray(bool attached, VARIANT* out, Read read) {
  if (!out) return E_POINTER;
  HRESULT hr = VariantClear(out);
  if (FAILED(hr)) return hr;
  if (!attached) return S_FALSE;
  OutsideList<O> list;
  if (KEL_FAILED(read(list.CountOut(), list.ArrayOut()))) return EmptyVariantArray(out);
  return WrapArray<T>(list, out);
}

}  // namespace ui
