// The reader of UTF-8 text as UTF-16 units over a byte stream, as the
// persistent properties read their files. A bad or cut-off sequence reads as
// U+FFFD and the text goes on. Plain reference count: a reader belongs to
// one thread.
#pragma once

#include "kel/memory_streams.h"

namespace kelcore {

// A new reader of `input` (held until Close), with one reference.
qvresult NewUtf8TextReader(qvIInputStream* input, qvIUnicharInputStream** out);

}  // namespace kelcore
