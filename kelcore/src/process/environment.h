// The environment service component ("@core/process/environment;1").
#pragma once

#include "kel/process.h"

namespace kel {

qvresult __cdecl EnvironmentConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kel
