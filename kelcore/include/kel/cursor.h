// The older enumerator view: a cursor over a fixed sequence of objects.
#pragma once

#include "kel/ibase.h"

#ifdef __cplusplus
struct qvICursor : qvIBase {
  KEL_INTERFACE_ID(0xAD385286, 0xCBC4, 0x11D2, 0x8C, 0xCA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3);
  KEL_METHOD First() = 0;
  KEL_METHOD Next() = 0;
  KEL_METHOD CurrentItem(qvIBase** out) = 0;
  // 0 when empty or at the end, 1 otherwise.
  KEL_METHOD IsDone() = 0;
};

struct qvIBidirectionalCursor : qvICursor {
  KEL_INTERFACE_ID(0x75F158A0, 0xCADD, 0x11D2, 0x8C, 0xCA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3);
  KEL_METHOD Last() = 0;
  KEL_METHOD Prev() = 0;
};
#endif
