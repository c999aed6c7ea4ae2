// The file stream components: input ("@core/network/file-input-stream;1"),
// output ("@core/network/file-output-stream;1") and safe output
// ("@core/network/safe-file-output-stream;1").
#pragma once

#include "kel/streams.h"

namespace kelcore {

qvresult __cdecl FileInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl FileOutputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl SafeFileOutputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
