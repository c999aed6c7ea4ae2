// Atomic counters over the runtime's interlocked operations.
#include <pratom.h>

#include "kel/runtime.h"

KEL_API(int32) KEL_AtomicIncrement(int32* value) { return PR_AtomicIncrement(value); }

KEL_API(int32) KEL_AtomicDecrement(int32* value) { return PR_AtomicDecrement(value); }

// Returns the value held before the store, whereas the other three return the value after their
// change.
KEL_API(int32) KEL_AtomicSet(int32* value, int32 newValue) { return PR_AtomicSet(value, newValue); }

KEL_API(int32) KEL_AtomicAdd(int32* value, int32 delta) { return PR_AtomicAdd(value, delta); }
