// The recycling allocator component ("@core/recycling-allocator;1").
#pragma once

#include "kel/ibase.h"

namespace kelcore {

qvresult __cdecl RecyclingAllocatorConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
