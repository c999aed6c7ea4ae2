// Stream-ready callbacks carried to another thread: the proxy's callback
// posts an event to the target, and the real callback runs there.
#pragma once

#include "kel/pipe.h"

namespace kelcore {

// A callback that calls `callback` on `target`'s thread, with one reference.
qvresult NewInputReadyProxy(qvIInputStreamCallback* callback, qvIEventTarget* target,
                            qvIInputStreamCallback** out);
qvresult NewOutputReadyProxy(qvIOutputStreamCallback* callback, qvIEventTarget* target,
                             qvIOutputStreamCallback** out);

}  // namespace kelcore
