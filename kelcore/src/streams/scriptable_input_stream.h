// The scriptable input stream ("@core/scriptableinputstream;1"): hands the
// bytes read from another stream out as zero-terminated text.
#pragma once

#include "kel/memory_streams.h"

namespace kelcore {

qvresult __cdecl ScriptableInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
