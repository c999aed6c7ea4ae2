// The constructor form of kelcore's components: refuse an outer object,
// create, take a reference, query for the caller's interface, drop the
// reference, and answer the query's result.
#pragma once

#include <new>

#include "kel/ibase.h"
#include "kel/results.h"

namespace kel {

template <class T, class... Args>
qvresult ConstructComponent(qvIBase* outer, const qvID& iid, void** out, Args&&... args) {
  if (out) *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  T* object = new (std::nothrow) T(static_cast<Args&&>(args)...);
  if (!object) return KEL_E_OUTOFMEMORY;
  object->AddRef();
  qvresult rv = object->QueryInterface(iid, out);
  object->Release();
  return rv;
}

}  // namespace kel
