// The older names of the list enumerators, under which the component
// manager's legacy interface hands out its snapshots.
#pragma once

#include "kel/enumerator.h"

#ifdef __cplusplus
typedef qvIListEnumerator qvICursor;
typedef qvIBidirectionalEnumerator qvIBidirectionalCursor;
#endif
