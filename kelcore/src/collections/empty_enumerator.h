// The process's empty enumerator: one object, made on first request, that
// enumerates nothing as a qvIEnumerator and as both text enumerators. Holders
// never free it (AddRef answers 2, Release 1); framework shutdown deletes it.
#pragma once

#include "kel/enumerator.h"

namespace kelcore {

// The shared object with a (symbolic) reference; 0x8007000E when not made.
qvresult GetEmptyEnumerator(qvIEnumerator** out);
void DeleteEmptyEnumerator();

}  // namespace kelcore
