// Supports primitives: small objects that carry one typed value through
// interfaces taking qvIBase. Each answers qvISupportsPrimitive and its own
// interface. Texts from ToString are KEL_Alloc blocks the caller frees.
#pragma once

#include "kel/ibase.h"
#include "kel/strings.h"

#define KEL_SUPPORTS_ID_CONTRACTID "@core/supports-id;1"
#define KEL_SUPPORTS_CSTRING_CONTRACTID "@core/supports-cstring;1"

// Type codes answered by GetType.
#define KEL_SUPPORTS_ID 1
#define KEL_SUPPORTS_CSTRING 2

#ifdef __cplusplus
// {ACF8DC40-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_ID_CID = {0xACF8DC40, 0x4A25, 0x11D3,
                                      {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC41-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_CSTRING_CID = {0xACF8DC41, 0x4A25, 0x11D3,
                                           {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};

struct qvISupportsPrimitive : qvIBase {
  KEL_INTERFACE_ID(0xD0D4B136, 0x1DD1, 0x11B2, 0x93, 0x71, 0xF0, 0x72, 0x7E, 0xF8, 0x27, 0xC0);
  KEL_METHOD GetType(uint16* out) = 0;
};

struct qvISupportsID : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xD18290A0, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  // A KEL_Alloc copy of the ID, or null when none is held.
  KEL_METHOD GetData(qvID** out) = 0;
  KEL_METHOD SetData(const qvID* value) = 0;  // null clears
  KEL_METHOD ToString(char** out) = 0;         // the ID's text form, or "null"
};

struct qvISupportsCString : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xD65FF270, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(qvStringContainer* out) = 0;
  KEL_METHOD SetData(const qvStringContainer* value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};
#endif
