// The storage stream (written once into equal-sized memory segments, read
// back through any number of independent input streams) and the growable
// byte and 16-bit character buffers of the text readers.
#pragma once

#include "kel/memory_service.h"
#include "kel/streams.h"

#define KEL_STORAGE_STREAM_CONTRACTID "@core/storagestream;1"
#define KEL_BYTE_BUFFER_CONTRACTID "@core/byte-buffer;1"

#ifdef __cplusplus
// {669A9795-6FF7-4ED4-9150-C34CE2971B63}
constexpr qvID KEL_STORAGE_STREAM_CID = {0x669A9795, 0x6FF7, 0x4ED4,
                                         {0x91, 0x50, 0xC3, 0x4C, 0xE2, 0x97, 0x1B, 0x63}};
// {A49D5280-0D6B-11D3-9331-00104BA0FD40}
constexpr qvID KEL_BYTE_BUFFER_CID = {0xA49D5280, 0x0D6B, 0x11D3,
                                      {0x93, 0x31, 0x00, 0x10, 0x4B, 0xA0, 0xFD, 0x40}};

// One writer at a time through GetOutputStream; readers may read while it
// writes and get 0x80470007 (would block) at the current end. Positions of
// -1 mean the current length.
struct qvIStorageStream : qvIBase {
  KEL_INTERFACE_ID(0x604AD9D0, 0x753E, 0x11D3, 0x90, 0xCA, 0x34, 0x27, 0x86, 0x43, 0x27, 0x8F);
  // segmentSize must be a power of two; allocator null: the memory service.
  KEL_METHOD Init(uint32 segmentSize, uint32 maxSize, qvIMemory* allocator) = 0;
  // Cuts the data to `position` and writes from there.
  KEL_METHOD GetOutputStream(int32 position, qvIOutputStream** out) = 0;
  KEL_METHOD NewInputStream(int32 position, qvIInputStream** out) = 0;
  KEL_METHOD GetLength(uint32* out) = 0;
  KEL_METHOD SetLength(uint32 length) = 0;
  KEL_METHOD GetWriteInProgress(bool* out) = 0;
};

// Sizes and lengths in bytes; the block belongs to the buffer.
struct qvIByteBuffer : qvIBase {
  KEL_INTERFACE_ID(0xE4A6E4B0, 0x93B4, 0x11D1, 0x89, 0x5B, 0x00, 0x60, 0x08, 0x91, 0x1B, 0x81);
  KEL_METHOD Init(uint32 size) = 0;
  KEL_METHOD_(uint32) GetLength() = 0;
  KEL_METHOD_(uint32) GetBufferSize() = 0;
  KEL_METHOD_(char*) GetBuffer() = 0;
  // False when the block cannot be made, or would not hold the bytes in use.
  KEL_METHOD_(bool) Grow(uint32 newSize) = 0;
  // Keeps the last `keep` bytes in use at the front and reads once from
  // `stream` into the rest: the count read (length grows by it), or -1.
  KEL_METHOD_(int32) Fill(qvresult* result, qvIInputStream* stream, uint32 keep) = 0;
};

// The same in 16-bit units.
struct qvIUnicharBuffer : qvIBase {
  KEL_INTERFACE_ID(0x14CF6970, 0x93B5, 0x11D1, 0x89, 0x5B, 0x00, 0x60, 0x08, 0x91, 0x1B, 0x81);
  KEL_METHOD Init(uint32 size) = 0;
  KEL_METHOD_(uint32) GetLength() = 0;
  KEL_METHOD_(uint32) GetBufferSize() = 0;
  KEL_METHOD_(char16*) GetBuffer() = 0;
  KEL_METHOD_(bool) Grow(uint32 newSize) = 0;
};
#endif
