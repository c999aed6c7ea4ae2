// Enumerators over framework objects. qvIEnumerator hands out each element
// once; qvIDirectoryEnumerator is the typed view of a directory listing.
#pragma once

#include "kel/ibase.h"

#ifdef __cplusplus
struct qvIFile;

struct qvIEnumerator : qvIBase {
  KEL_INTERFACE_ID(0xD1899240, 0xF9D2, 0x11D2, 0xBD, 0xD6, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74);
  KEL_METHOD HasMoreElements(bool* out) = 0;
  KEL_METHOD GetNext(qvIBase** out) = 0;  // a new reference; null and a failure at the end
};

struct qvIDirectoryEnumerator : qvIBase {
  KEL_INTERFACE_ID(0x31F7F4AE, 0x6916, 0x4F2D, 0xA8, 0x1E, 0x92, 0x6A, 0x4E, 0x30, 0x22, 0xEE);
  KEL_METHOD GetNextFile(qvIFile** out) = 0;  // null at the end
  KEL_METHOD Close() = 0;
};
#endif
