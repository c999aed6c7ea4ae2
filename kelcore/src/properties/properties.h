// qvProperties ("@core/properties;1"): a map from 8-bit names (compared
// case-sensitively) to objects, which other objects embed by aggregation.
// Plain reference count: one thread at a time.
#pragma once

#include "kel/properties.h"

namespace kelcore {

// Accepts an outer object only with the ID of qvIBase (else 0x80070057);
// the answer is then the inner part, which the outer object holds.
qvresult __cdecl PropertiesConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
