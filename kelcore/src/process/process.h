// The process component ("@core/process/util;1").
#pragma once

#include "kel/process.h"

namespace kel {

qvresult __cdecl ProcessConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kel
