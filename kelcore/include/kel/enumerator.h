// Enumerators over framework objects. qvIEnumerator hands out each element
// once; the list enumerators move a cursor over a fixed sequence, one way or
// both; qvIDirectoryEnumerator is the typed view of a directory listing; the
// two text enumerators walk lists of 8-bit (UTF-8) and 16-bit texts.
#pragma once

#include "kel/ibase.h"
#include "kel/strings.h"

#ifdef __cplusplus
struct qvIFile;

struct qvIEnumerator : qvIBase {
  KEL_INTERFACE_ID(0xD1899240, 0xF9D2, 0x11D2, 0xBD, 0xD6, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74);
  KEL_METHOD HasMoreElements(bool* out) = 0;
  KEL_METHOD GetNext(qvIBase** out) = 0;  // a new reference; null and a failure at the end
};

struct qvIListEnumerator : qvIBase {
  KEL_INTERFACE_ID(0xAD385286, 0xCBC4, 0x11D2, 0x8C, 0xCA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3);
  KEL_METHOD First() = 0;
  KEL_METHOD Next() = 0;  // 0x80004005 once the cursor leaves the sequence
  KEL_METHOD CurrentItem(qvIBase** out) = 0;
  // 0 when the cursor is outside the sequence, 1 while it is inside.
  KEL_METHOD IsDone() = 0;
};

struct qvIBidirectionalEnumerator : qvIListEnumerator {
  KEL_INTERFACE_ID(0x75F158A0, 0xCADD, 0x11D2, 0x8C, 0xCA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3);
  KEL_METHOD Last() = 0;
  KEL_METHOD Prev() = 0;
};

struct qvIDirectoryEnumerator : qvIBase {
  KEL_INTERFACE_ID(0x31F7F4AE, 0x6916, 0x4F2D, 0xA8, 0x1E, 0x92, 0x6A, 0x4E, 0x30, 0x22, 0xEE);
  KEL_METHOD GetNextFile(qvIFile** out) = 0;  // null at the end
  KEL_METHOD Close() = 0;
};

struct qvIUTF8StringEnumerator : qvIBase {
  KEL_INTERFACE_ID(0x9BDF1010, 0x3695, 0x4907, 0x95, 0xED, 0x83, 0xD0, 0x41, 0x0E, 0xC3, 0x07);
  KEL_METHOD HasMore(bool* out) = 0;
  KEL_METHOD GetNext(qvStringContainer* out) = 0;  // copies the next text into *out
};

struct qvIStringEnumerator : qvIBase {
  KEL_INTERFACE_ID(0x5A3C1E62, 0x0B47, 0x4E1D, 0x9C, 0x2F, 0x71, 0x3B, 0x86, 0xD0, 0x4A, 0x15);
  KEL_METHOD HasMore(bool* out) = 0;
  KEL_METHOD GetNext(qvWStringContainer* out) = 0;
};
#endif
