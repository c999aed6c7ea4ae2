// The error service component ("@core/corix/error-service;1").
#pragma once

#include "kel/debug.h"

namespace kelcore {

qvresult __cdecl ErrorServiceConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
