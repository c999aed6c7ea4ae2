// The input stream tee: everything read from its source is also written to
// its sink. Plain reference count: a tee belongs to one thread.
#pragma once

#include "kel/memory_streams.h"

namespace kelcore {

// A new tee over `source` and `sink` (either may be null), with one reference.
qvresult NewInputStreamTee(qvIInputStream* source, qvIOutputStream* sink, qvIInputStream** out);

}  // namespace kelcore
