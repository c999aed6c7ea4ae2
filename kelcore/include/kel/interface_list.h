// QueryInterface from a per-class list of the interfaces an object
// answers, in slot order; the first entry also answers for qvIBase. Used by
// kelcore's objects and by the component helper layer.
#pragma once

#include <initializer_list>

#include "kel/ibase.h"
#include "kel/results.h"

namespace kelcore {

struct InterfaceEntry {
  const qvID* iid;
  qvIBase* object;
};

template <class I, class T>
InterfaceEntry Iface(T* self) {
  return InterfaceEntry{&I::kIID, static_cast<I*>(self)};
}

// An entry answering `iid` with the view `I` (for base interfaces whose IDs
// a class also answers, e.g. an older interface it extends).
template <class I, class T>
InterfaceEntry IfaceAs(const qvID& iid, T* self) {
  return InterfaceEntry{&iid, static_cast<I*>(self)};
}

inline qvresult QueryInterfaceIn(std::initializer_list<InterfaceEntry> entries, const qvID& iid,
                                 void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (entries.size() == 0) return KEL_E_NOINTERFACE;
  qvIBase* found = nullptr;
  if (iid == qvIBase::kIID) {
    found = entries.begin()->object;
  } else {
    for (const InterfaceEntry& e : entries) {
      if (*e.iid == iid) {
        found = e.object;
        break;
      }
    }
  }
  if (!found) return KEL_E_NOINTERFACE;
  found->AddRef();
  *out = found;
  return KEL_OK;
}

}  // namespace kelcore
