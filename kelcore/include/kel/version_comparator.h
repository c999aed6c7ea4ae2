// Orders version texts such as 1.5, 1.5.0.1, 2.0b3 or 1.0+ part by part, with
// pre-release tags before the plain number: 1.0pre1 < 1.0 = 1.0.0, 1+ = 2pre,
// 2.* after every 2.n.
#pragma once

#include "kel/ibase.h"
#include "kel/strings.h"

#ifdef __cplusplus
struct qvIVersionComparator : qvIBase {
  KEL_INTERFACE_ID(0xE6CD620A, 0xEDBB, 0x41D2, 0x9E, 0x42, 0x9A, 0x2F, 0xFC, 0x81, 0x07, 0xF3);
  // *out < 0, 0 or > 0 as a sorts before, equal to or after b.
  KEL_METHOD Compare(const qvStringContainer* a, const qvStringContainer* b, int32* out) = 0;
};
#endif

#define KEL_VERSION_COMPARATOR_CONTRACTID "@core/corix/version-comparator;1"
#define KEL_VERSION_COMPARATOR_CID \
  { 0xC6E47036, 0xCA94, 0x4BE3, { 0x96, 0x3A, 0x9A, 0xBD, 0x87, 0x05, 0xF7, 0xA8 } }
