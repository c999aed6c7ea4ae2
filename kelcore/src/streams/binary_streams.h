// The binary input and output stream components ("@core/binaryinputstream;1",
// "@core/binaryoutputstream;1").
#pragma once

#include "kel/binary_streams.h"

namespace kelcore {

qvresult __cdecl BinaryInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl BinaryOutputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
