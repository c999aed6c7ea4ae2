// Forward enumerators over a qvICollection (its elements as they are) and
// over a qvIArray (each element queried for qvIBase). Each reads the
// container's current count at every call and hands out each element once.
#pragma once

#include "kel/collections.h"

namespace kelcore {

// A new enumerator holding `collection` (or nothing: then it enumerates
// nothing), with one reference for the caller.
qvresult NewCollectionEnumerator(qvICollection* collection, qvIEnumerator** out);
qvresult NewArrayEnumerator(qvIArray* array, qvIEnumerator** out);

}  // namespace kelcore
