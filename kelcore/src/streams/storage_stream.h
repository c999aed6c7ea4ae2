// The storage stream ("@core/storagestream;1"): written once through its
// output stream into segments, read back through any number of input
// streams. Not locked; its reference counts are atomic.
#pragma once

#include "kel/storage_stream.h"

namespace kelcore {

qvresult __cdecl StorageStreamConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
