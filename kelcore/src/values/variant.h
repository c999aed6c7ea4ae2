// qvVariant ("@core/variant;1"): a writable variant, empty at creation.
// Plain reference count: a variant belongs to one thread at a time.
#pragma once

#include "kel/variant.h"

namespace kelcore {

// A new empty, writable variant with one reference for the caller.
qvresult NewVariant(qvIWritableVariant** out);

// Component constructor: an outer object is refused with 0x80040110.
qvresult __cdecl VariantConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
