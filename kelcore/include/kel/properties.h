// Objects that map 8-bit names to objects.
#pragma once

#include "kel/base.h"
#include "kel/ibase.h"

#ifdef __cplusplus
struct qvIProperties : qvIBase {
  KEL_INTERFACE_ID(0x78650582, 0x4E93, 0x4B60, 0x8E, 0x85, 0x26, 0xEB, 0xD3, 0xEB, 0x14, 0xCA);

  // The value under `name`, queried for iid.
  KEL_METHOD Get(const char* name, const qvID& iid, void** out) = 0;
  KEL_METHOD Set(const char* name, qvIBase* value) = 0;
  KEL_METHOD Has(const char* name, bool* out) = 0;
  KEL_METHOD Undefine(const char* name) = 0;
  // A KEL_Alloc array of KEL_Alloc copies of the names; the caller frees all.
  KEL_METHOD GetKeys(uint32* count, char*** keys) = 0;
};
#endif
