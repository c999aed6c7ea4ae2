// The pipe component ("@core/pipe;1").
#pragma once

#include "kel/pipe.h"

namespace kelcore {

qvresult __cdecl PipeConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
