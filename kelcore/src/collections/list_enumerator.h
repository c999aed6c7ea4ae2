// The list enumerator of a supports array: a signed cursor that walks the
// array both ways, reading it as it is at each call. The snapshot form also
// answers qvIEnumerator on the same cursor; the component manager hands it
// out over an array filled for the purpose.
#pragma once

#include "kel/collections.h"

namespace kelcore {

// A new enumerator holding `array`, with one reference for the caller.
qvresult NewListEnumerator(qvISupportsArray* array, qvIBidirectionalEnumerator** out);
qvresult NewSnapshotEnumerator(qvISupportsArray* array, qvIBidirectionalEnumerator** out);

}  // namespace kelcore
