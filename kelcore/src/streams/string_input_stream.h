// The string input stream ("@core/io/string-input-stream;1"): reads and
// seeks over bytes in memory, its own copy or the caller's.
#pragma once

#include "kel/memory_streams.h"

namespace kelcore {

qvresult __cdecl StringInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);

// A new stream without data, with one reference.
qvresult NewStringInputStream(qvIStringInputStream** out);

}  // namespace kelcore
