// 16-byte IDs and the base interface of every framework object. qvID has the
// layout of a COM GUID and qvIBase the ID and slots of COM's base interface,
// so framework objects can be handed to COM code as they are.
#pragma once

#include "kel/base.h"

struct qvID {
  uint32 m0;
  uint16 m1;
  uint16 m2;
  uint8 m3[8];
};

#ifdef __cplusplus
static_assert(sizeof(qvID) == 16, "qvID is 16 bytes");

inline bool operator==(const qvID& a, const qvID& b) {
  const uint32* x = reinterpret_cast<const uint32*>(&a);
  const uint32* y = reinterpret_cast<const uint32*>(&b);
  return x[0] == y[0] && x[1] == y[1] && x[2] == y[2] && x[3] == y[3];
}
inline bool operator!=(const qvID& a, const qvID& b) { return !(a == b); }

// Declares an interface's ID inside its class: KEL_INTERFACE_ID(0x..., 0x..., ...)
#define KEL_INTERFACE_ID(l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  static constexpr qvID kIID = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

#define KEL_METHOD virtual qvresult __stdcall
#define KEL_METHOD_(type) virtual type __stdcall

struct qvIBase {
  KEL_INTERFACE_ID(0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  KEL_METHOD QueryInterface(const qvID& iid, void** out) = 0;
  KEL_METHOD_(uint32) AddRef() = 0;
  KEL_METHOD_(uint32) Release() = 0;
};
#endif
