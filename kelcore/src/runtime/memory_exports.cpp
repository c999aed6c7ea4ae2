// The framework's allocator over the C heap. A failed allocation asks for a
// "memory-pressure" flush so that caches can be dropped.
#include <stdlib.h>

#include "kel/memory.h"
#include "services/memory_service.h"

KEL_API(void*) KEL_Alloc(uint32 size) {
  void* block = malloc(size);
  if (!block) kelcore::RequestMemoryFlush(L"alloc-failure", false);
  return block;
}

KEL_API(void*) KEL_Realloc(void* block, uint32 size) {
  void* resized = realloc(block, size);
  if (!resized) kelcore::RequestMemoryFlush(L"alloc-failure", false);
  return resized;
}

KEL_API(void) KEL_Free(void* block) { free(block); }
