// Weak references: a qvIWeakRef reaches its object while the object lives
// and answers 0x80004003 once it is gone; objects that support this hand one
// out through qvIWeakRefSource.
#pragma once

#include "kel/ibase.h"

#ifdef __cplusplus
struct qvIWeakRef : qvIBase {
  KEL_INTERFACE_ID(0x9188BC85, 0xF92E, 0x11D2, 0x81, 0xEF, 0x00, 0x60, 0x08, 0x3A, 0x0B, 0xCF);
  KEL_METHOD QueryReferent(const qvID& iid, void** out) = 0;
};

struct qvIWeakRefSource : qvIBase {
  KEL_INTERFACE_ID(0x9188BC86, 0xF92E, 0x11D2, 0x81, 0xEF, 0x00, 0x60, 0x08, 0x3A, 0x0B, 0xCF);
  KEL_METHOD GetWeakReference(qvIWeakRef** out) = 0;
};
#endif
