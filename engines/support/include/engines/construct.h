// The protocol of every engine component constructor: test and clear the
// out pointer, refuse an outer object, create the object, then AddRef,
// query and Release, so an interface the class lacks gives E_NOINTERFACE
// and frees the new object.
#pragma once

#include <utility>

#include "kelhelpers/errors.h"

namespace engines {

template <class T, class... Args>
qvresult ConstructComponent(qvIBase* outer, const qvID& iid, void** out, Args&&... args) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  try {
    T* object = new T(std::forward<Args>(args)...);
    object->AddRef();
    qvresult rv = object->QueryInterface(iid, out);
    object->Release();
    return rv;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

}  // namespace engines
