// The framework's allocator over the C heap.
#include <stdlib.h>

#include "kel/memory.h"

KEL_API(void*) KEL_Alloc(uint32 size) { return malloc(size); }

KEL_API(void*) KEL_Realloc(void* block, uint32 size) { return realloc(block, size); }

KEL_API(void) KEL_Free(void* block) { free(block); }
