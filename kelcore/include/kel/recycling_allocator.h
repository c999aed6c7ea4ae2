// The recycling allocator: a small pool that keeps blocks given back to it
// in a fixed number of buckets and hands them out again for requests they
// can hold; after a recycle period in which nobody used it, the pool goes
// back to the C heap. Every block carries a 4-byte prefix with the size it
// was allocated with.
#pragma once

#include "kel/memory_service.h"

#ifdef __cplusplus
// The memory interface (Realloc always answers null; HeapMinimize and
// IsLowMemory 0x80004001) and the pool's set-up.
struct qvIRecyclingAllocator : qvIMemory {
  KEL_INTERFACE_ID(0xD064A04C, 0x9CEE, 0x4319, 0xBE, 0x31, 0x64, 0xD5, 0x65, 0xBC, 0xCB, 0xA9);
  // Frees every block held, then keeps up to `buckets` blocks from now on.
  KEL_METHOD Init(uint32 buckets, uint32 recyclePeriodSeconds, uint32 identifier) = 0;
};
#else
typedef struct qvIRecyclingAllocator qvIRecyclingAllocator;
#endif

#define KEL_RECYCLING_ALLOCATOR_CONTRACTID "@core/recycling-allocator;1"
#define KEL_RECYCLING_ALLOCATOR_CID \
  { 0xAC07ED4C, 0xBF17, 0x4976, { 0xA1, 0x5C, 0xD2, 0x19, 0x4D, 0xB3, 0xB1, 0xBF } }
