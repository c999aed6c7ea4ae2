// The environment service component ("@core/process/environment;1").
#pragma once

#include "kel/process.h"

namespace kelcore {

qvresult __cdecl EnvironmentConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
