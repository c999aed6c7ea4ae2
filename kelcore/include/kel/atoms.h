// Atoms: one immutable object per text, so that names can be compared by
// pointer. Asking twice for the same UTF-8 text (byte for byte) gives the
// same atom. The atom service hands atoms out by UTF-16 text.
#pragma once

#include "kel/base.h"
#include "kel/ibase.h"
#include "kel/strings.h"

#define KEL_ATOM_SERVICE_CONTRACTID "@core/atom-service;1"
#define KEL_ATOM_SERVICE_CLASSNAME "Atom Service"

#ifdef __cplusplus
// {ED3DB3FC-0168-4CAB-8818-98F5475A490C}
constexpr qvID KEL_ATOM_SERVICE_CID = {
    0xED3DB3FC, 0x0168, 0x4CAB, {0x88, 0x18, 0x98, 0xF5, 0x47, 0x5A, 0x49, 0x0C}};

// Out containers are the caller's initialised containers, whose text is replaced.
struct qvIAtom : qvIBase {
  KEL_INTERFACE_ID(0x3D1B15B0, 0x93B4, 0x11D1, 0x89, 0x5B, 0x00, 0x60, 0x08, 0x91, 0x1B, 0x81);

  KEL_METHOD ToString(qvWStringContainer* out) = 0;     // the text as UTF-16
  KEL_METHOD ToUTF8String(qvStringContainer* out) = 0;  // a copy of the text
  // The atom's own text; valid as long as the atom.
  KEL_METHOD GetUTF8String(const char** out) = 0;
  KEL_METHOD Equals(const qvWStringContainer* text, bool* out) = 0;
  KEL_METHOD EqualsUTF8(const qvStringContainer* text, bool* out) = 0;
};

struct qvIAtomService : qvIBase {
  KEL_INTERFACE_ID(0xE5D0D92B, 0xEA45, 0x4622, 0xAB, 0x48, 0x30, 0x2B, 0xAF, 0x20, 0x94, 0xEE);

  // A counted atom for a zero-terminated UTF-16 text.
  KEL_METHOD GetAtom(const char16* text, qvIAtom** out) = 0;
  // An atom that lives until the framework shuts down; its AddRef and
  // Release do nothing.
  KEL_METHOD GetPermanentAtom(const char16* text, qvIAtom** out) = 0;
};
#endif
