/*
 * Frees array blocks through KEL_Free, so the template's header needn't include kelcore.h.
 */
#include "interface_array.h"

#include "kelcore.h"

namespace tovemo {

void FreeKelBlock(void* block) { KEL_Free(block); }

}  // namespace tovemo
