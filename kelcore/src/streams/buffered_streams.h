// The buffered stream components ("@core/network/buffered-input-stream;1",
// "@core/network/buffered-output-stream;1").
#pragma once

#include "kel/buffered_streams.h"

namespace kelcore {

qvresult __cdecl BufferedInputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl BufferedOutputStreamConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
