// A reference-counted C-heap block holding text units: an 8-byte header
// (count, storage size in bytes) followed by the data. Counts change only
// atomically; a buffer is written only while its count is at most 1.
#pragma once

#include "kel/base.h"

namespace kelcore {

struct SharedTextBuffer {
  int32 m_refCount;
  uint32 m_storageSize;  // bytes of the data area, terminator included

  // A new buffer with count 1; null when out of memory.
  static SharedTextBuffer* Create(uint32 storageSize);
  // The buffer whose data area starts at `data`.
  static SharedTextBuffer* FromData(const void* data);

  void* Data() { return this + 1; }
  bool IsShared() const;  // count above 1: not writable
  void AddRef();
  void Release();  // frees the block at count 0
  // Count at most 1 only: moves the block to a new storage size; null on
  // failure, the buffer then stays as it was.
  SharedTextBuffer* Resize(uint32 storageSize);
};

static_assert(sizeof(SharedTextBuffer) == 8, "the data follows an 8-byte header");

}  // namespace kelcore
