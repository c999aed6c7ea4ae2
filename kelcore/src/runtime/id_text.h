// The text form of 16-byte IDs: written "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
// in lower case, read in either case with the braces optional.
#pragma once

#include "kel/ibase.h"

namespace kelcore {

// A new 39-byte block from KEL_Alloc, or null when out of memory.
char* IDToText(const qvID& id);
// False for null or malformed text; what follows the ID is not checked.
bool ParseID(const char* text, qvID* out);

}  // namespace kelcore
