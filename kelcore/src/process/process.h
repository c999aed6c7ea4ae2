// The process component ("@core/process/util;1").
#pragma once

#include "kel/process.h"

namespace kelcore {

qvresult __cdecl ProcessConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
