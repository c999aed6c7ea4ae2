// qvHashPropertyBag ("@core/hash-property-bag;1"): 16-bit names (compared
// unit by unit) to variants, with typed accessors. Atomic reference count;
// the bag itself takes no lock, one thread at a time uses it.
#pragma once

#include "kel/properties.h"
#include "kel/variant.h"

namespace kelcore {

// Component constructor: an outer object is refused with 0x80040110;
// 0x8007000E when the table cannot be made.
qvresult __cdecl HashPropertyBagConstructor(qvIBase* outer, const qvID& iid, void** out);

// A new name/variant pair (the name copied, the variant held), one reference.
qvresult NewProperty(const qvWStringContainer* name, qvIVariant* value, qvIProperty** out);

}  // namespace kelcore
