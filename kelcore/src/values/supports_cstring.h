// The 8-bit string primitive ("@core/supports-cstring;1").
#pragma once

#include "kel/supports.h"

namespace kelcore {

qvresult __cdecl SupportsCStringConstructor(qvIBase* outer, const qvID& iid, void** out);

// A primitive holding a copy of `text`. A read-only one refuses SetData with
// 0x80004001; the category manager hands those to its observers.
qvresult NewSupportsCString(const char* text, bool readOnly, qvISupportsCString** out);

}  // namespace kelcore
