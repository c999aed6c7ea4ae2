// The exception service component ("@core/exceptionservice;1").
#pragma once

#include "kel/exceptions.h"

namespace kelcore {

qvresult __cdecl ExceptionServiceConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
