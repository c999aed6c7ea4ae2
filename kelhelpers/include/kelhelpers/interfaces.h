// QueryInterface from a per-class list of the interfaces it answers, in slot
// order; the first entry also answers for qvIBase.
//
//   KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
//     return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IThing>(this), KEL::Iface<IThingInit>(this)});
//   }
#pragma once

#include <initializer_list>

#include "kelcore.h"

namespace KEL {

struct InterfaceEntry {
  const qvID* m_iid;
  qvIBase* m_object;
};

template <class I, class T>
InterfaceEntry Iface(T* self) {
  return InterfaceEntry{&I::kIID, static_cast<I*>(self)};
}

// Answers `iid` with the view `I` (an ID the class answers with another interface).
template <class I, class T>
InterfaceEntry IfaceAs(const qvID& iid, T* self) {
  return InterfaceEntry{&iid, static_cast<I*>(self)};
}

inline qvresult QueryInterfaceIn(const qvID& iid, void** out, std::initializer_list<InterfaceEntry> entries) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  qvIBase* found = nullptr;
  if (iid == qvIBase::kIID && entries.size() > 0) {
    found = entries.begin()->m_object;
  } else {
    for (const InterfaceEntry& entry : entries) {
      if (*entry.m_iid == iid) {
        found = entry.m_object;
        break;
      }
    }
  }
  if (!found) return KEL_E_NOINTERFACE;
  found->AddRef();
  *out = found;
  return KEL_OK;
}

}  // namespace KEL
