// qvArray ("@core/array;1"): qvIArray and qvIMutableArray over an
// InterfacePointerArray; an element is the object (strong) or its qvIWeakRef
// (weak). Plain reference count: an array belongs to one thread at a time.
#pragma once

#include "kel/collections.h"

namespace kelcore {

// A new empty array with one reference for the caller; 0x8007000E.
qvresult NewArray(qvIMutableArray** out);

// Component constructor: an outer object is refused with 0x80040110.
qvresult __cdecl ArrayConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
