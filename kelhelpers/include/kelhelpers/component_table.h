// What every component module builds its KEL_Module entry from: the rows of
// its component table, the records the generic module takes for them, and
// the protocol of a constructor that refuses aggregation.
#pragma once

#include <utility>
#include <vector>

#include "kelhelpers/boundary.h"

namespace KEL {

struct ComponentRow {
  const char* m_description;
  qvID m_cid;
  const char* m_contractId;
  qvConstructorProc m_constructor;
};

// The generic module's records for `rows`: the per-class hooks
// (registration, factory destructor, interface list, language helper) do
// nothing. Failures are thrown.
std::vector<qvComponentInfo> ComponentInfos(const ComponentRow* rows, uint32 count);

// Test and clear the out pointer, refuse an outer object, create the
// object, then AddRef, query and Release, so an interface the class lacks
// gives E_NOINTERFACE and frees the new object.
template <class T, class... Args>
qvresult ConstructComponent(qvIBase* outer, const qvID& iid, void** out, Args&&... args) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  return Guarded([&] {
    T* object = new T(std::forward<Args>(args)...);
    object->AddRef();
    qvresult rv = object->QueryInterface(iid, out);
    object->Release();
    return rv;
  });
}

}  // namespace KEL
