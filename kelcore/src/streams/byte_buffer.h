// The byte buffer component ("@core/byte-buffer;1") and the 16-bit
// character buffer, growable blocks of the text readers. Both count their
// references with plain increments: a buffer belongs to one thread.
#pragma once

#include "kel/storage_stream.h"

namespace kelcore {

qvresult __cdecl ByteBufferConstructor(qvIBase* outer, const qvID& iid, void** out);

// A byte buffer of `size` bytes (at least 32), with one reference.
qvresult NewByteBuffer(uint32 size, qvIByteBuffer** out);
// A character buffer of `size` units (at least 32), with one reference.
qvresult NewUnicharBuffer(uint32 size, qvIUnicharBuffer** out);

}  // namespace kelcore
