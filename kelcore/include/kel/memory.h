// The framework's allocator: every buffer that crosses the kelcore boundary
// comes from KEL_Alloc or KEL_Realloc and is released with KEL_Free. Blocks
// have no header, so KEL_Free and the C heap's free are interchangeable.
#pragma once

#include "kel/base.h"

KEL_API(void*) KEL_Alloc(uint32 size);                  // null when out of memory
KEL_API(void*) KEL_Realloc(void* block, uint32 size);   // null when out of memory; block kept
KEL_API(void) KEL_Free(void* block);
