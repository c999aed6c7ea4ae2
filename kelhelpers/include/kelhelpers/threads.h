// Starting framework threads; a failed start is thrown.
#pragma once

#include "kelhelpers/errors.h"

namespace KEL {

// A joinable thread (default stack, normal priority, global scope) running
// `runnable`; the caller keeps the returned object and joins it.
qvIThread* StartJoinableThread(qvIRunnable* runnable);

// An unjoinable thread with the caller's settings; the caller owns the
// returned object's reference.
qvIThread* StartPoolThread(qvIRunnable* runnable, uint32 stackSize, uint32 priority, uint32 scope);

}  // namespace KEL
