// Maps the runtime's per-thread error to a framework result code; used by
// the local file and the file streams.
#pragma once

#include "kel/results.h"

namespace kelcore {

qvresult ResultFromRuntimeError(int32 runtimeError);
qvresult ResultFromRuntimeError();  // the calling thread's current error

}  // namespace kelcore
