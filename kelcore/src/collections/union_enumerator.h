// An enumerator over the elements of one enumerator followed by another's.
#pragma once

#include "kel/enumerator.h"

namespace kelcore {

// A new reference in *out. When one of the two is null the other itself is
// handed out (null when both are).
qvresult NewUnionEnumerator(qvIEnumerator* first, qvIEnumerator* second, qvIEnumerator** out);

}  // namespace kelcore
