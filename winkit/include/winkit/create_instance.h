// Creation of an object of class T, plain or inside an outer object: what a
// class factory's CreateInstance and a module's creating exports do.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <new>

#include "winkit/aggregation.h"
#include "winkit/com_boundary.h"
#include "winkit/com_object.h"

namespace winkit {

// E_POINTER for a null `out`; otherwise `*out` is cleared. With an outer
// object: CLASS_E_NOAGGREGATION when T refuses aggregation or `iid` is not
// IUnknown, else the inner IUnknown of the aggregated object. Without one:
// the new object queried for `iid`. E_OUTOFMEMORY when the object cannot be
// allocated; when FinalConstruct or the query fails the object is destroyed
// and that result returned.
template <class T>
HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) {
    if (!T::kAllowsAggregation || !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return AggregatedObject<T>::Create(outer, reinterpret_cast<IUnknown**>(out));
  }
  ComObject<T>* object = new (std::nothrow) ComObject<T>();
  if (!object) return E_OUTOFMEMORY;
  object->AddRef();
  HRESULT hr;
  try {
    hr = object->FinalConstruct();
  } catch (...) {
    hr = ResultOfCurrentException();
  }
  if (SUCCEEDED(hr)) hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

// Creation typed for the interface a creating export hands out.
template <class T, class I>
HRESULT CreateInstance(REFIID iid, I** out) {
  return CreateInstance<T>(nullptr, iid, reinterpret_cast<void**>(out));
}

}  // namespace winkit
