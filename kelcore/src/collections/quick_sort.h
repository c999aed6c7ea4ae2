// In-place sort of an array of fixed-size elements with a comparator that
// receives the caller's context: a three-way partitioning quicksort that
// recurses only into the smaller part, so its stack depth stays logarithmic
// whatever the input.
#pragma once

#include "kel/base.h"

namespace kelcore {

// Negative, 0 or positive as a sorts before, with or after b.
typedef int (*SortCompare)(const void* a, const void* b, void* context);

void QuickSort(void* base, uint32 count, uint32 size, SortCompare compare, void* context);

}  // namespace kelcore
