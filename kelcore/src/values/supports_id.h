// The ID primitive ("@core/supports-id;1"). Its references are counted with
// plain increments: an object belongs to one thread at a time.
#pragma once

#include "kel/supports.h"

namespace kelcore {

// Component constructor: an outer object is refused with 0x80040110.
qvresult __cdecl SupportsIDConstructor(qvIBase* outer, const qvID& iid, void** out);

// A new holder of `value` (or of none), with one reference for the caller.
qvresult NewSupportsID(const qvID* value, qvISupportsID** out);

}  // namespace kelcore
