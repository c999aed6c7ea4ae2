// The multiplex input stream ("@core/io/multiplex-input-stream;1"): reads a
// list of streams one after the other; it can only be rewound.
#pragma once

#include "kel/memory_streams.h"

namespace kelcore {

qvresult __cdecl MultiplexInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
