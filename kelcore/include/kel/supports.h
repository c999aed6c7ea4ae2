// Supports primitives: small objects that carry one typed value through
// interfaces that take qvIBase. GetType tells which primitive an object is.
#pragma once

#include "kel/ibase.h"
#include "kel/strings.h"

#define KEL_SUPPORTS_CSTRING 2  // type of the 8-bit string primitive

#ifdef __cplusplus
struct qvISupportsPrimitive : qvIBase {
  KEL_INTERFACE_ID(0xD0D4B136, 0x1DD1, 0x11B2, 0x93, 0x71, 0xF0, 0x72, 0x7E, 0xF8, 0x27, 0xC0);
  KEL_METHOD GetType(uint16* out) = 0;
};

// "Supports String": an 8-bit text.
struct qvISupportsCString : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xD65FF270, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(qvStringContainer* out) = 0;       // copies into *out
  KEL_METHOD SetData(const qvStringContainer* value) = 0;
  KEL_METHOD ToString(char** out) = 0;                  // a KEL_Alloc copy
};
#endif

#define KEL_SUPPORTS_CSTRING_CONTRACTID "@core/supports-cstring;1"
#define KEL_SUPPORTS_CSTRING_CID \
  { 0xACF8DC41, 0x4A25, 0x11D3, { 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22 } }
