// The debug service component ("@core/corix/debug;1").
#pragma once

#include "kel/debug.h"

namespace kelcore {

qvresult __cdecl DebugServiceConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
