// QueryInterface from a per-class list of the interfaces it answers, in slot
// order; the first entry also answers for qvIBase.
//
//   KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
//     return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IThing>(this), KEL::Iface<IThingInit>(this)});
//   }
#pragma once

#include <initializer_list>

#include "kel/interface_list.h"
#include "kelcore.h"

namespace KEL {

using kelcore::Iface;
using kelcore::IfaceAs;
using kelcore::InterfaceEntry;

inline qvresult QueryInterfaceIn(const qvID& iid, void** out, std::initializer_list<InterfaceEntry> entries) {
  return kelcore::QueryInterfaceIn(entries, iid, out);
}

}  // namespace KEL
