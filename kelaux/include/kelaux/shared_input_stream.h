// A seekable input stream over memory that it neither owns nor copies: the
// owner handed to SetBuffer is kept referenced while the stream lives, and
// must keep the bytes valid. The stream can be aggregated; it answers
// qvIInputStream, qvISeekableStream and ISharedInputStreamInit. One reader
// at a time.
#pragma once

#include "kelaux/component_ids.h"

struct ISharedInputStreamInit : qvIBase {
  KEL_INTERFACE_ID(0x3D086B56, 0x7A3A, 0x4C5A, 0x93, 0x56, 0x24, 0x6B, 0xF1, 0x80, 0x8B, 0x1D);
  // Reads start again at 0 of the new bytes; the previous owner is released.
  KEL_METHOD SetBuffer(const char* data, uint32 length, qvIBase* owner) = 0;
};
