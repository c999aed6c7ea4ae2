// The constructor form of kelcore's components: refuse an outer object,
// create, take a reference, query for the caller's interface, drop the
// reference, and answer the query's result.
#pragma once

#include <new>

#include "kel/ibase.h"
#include "kel/results.h"

namespace kelcore {

// `make` returns a new object that holds no reference yet, or null when out
// of memory; it is called only once the outer object has been refused.
template <class Make>
qvresult ConstructComponentWith(Make make, qvIBase* outer, const qvID& iid, void** out) {
  if (out) *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  auto* object = make();
  if (!object) return KEL_E_OUTOFMEMORY;
  object->AddRef();
  qvresult rv = object->QueryInterface(iid, out);
  object->Release();
  return rv;
}

template <class T, class... Args>
qvresult ConstructComponent(qvIBase* outer, const qvID& iid, void** out, Args&&... args) {
  return ConstructComponentWith([&] { return new (std::nothrow) T(static_cast<Args&&>(args)...); }, outer, iid,
                                out);
}

}  // namespace kelcore
