// Buffered input and output streams: another stream behind a memory buffer
// of the caller's size, seekable when the wrapped stream is, with direct
// access to the buffer and a way to switch buffering off.
#pragma once

#include "kel/streams.h"

#define KEL_BUFFERED_INPUT_STREAM_CONTRACTID "@core/network/buffered-input-stream;1"
#define KEL_BUFFERED_OUTPUT_STREAM_CONTRACTID "@core/network/buffered-output-stream;1"

#ifdef __cplusplus
// {9226888E-DA08-11D3-8CDA-0060B0FC14A3}
constexpr qvID KEL_BUFFERED_INPUT_STREAM_CID = {0x9226888E, 0xDA08, 0x11D3,
                                                {0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3}};
// {9868B4CE-DA08-11D3-8CDA-0060B0FC14A3}
constexpr qvID KEL_BUFFERED_OUTPUT_STREAM_CID = {0x9868B4CE, 0xDA08, 0x11D3,
                                                 {0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3}};

// The buffer of a buffered stream, lent to the caller: one borrow at a time,
// and none while buffering is off.
struct qvIStreamBufferAccess : qvIBase {
  KEL_INTERFACE_ID(0xAC923B72, 0xAC87, 0x4892, 0xAC, 0x7A, 0xCA, 0x38, 0x5D, 0x42, 0x94, 0x35);
  // `length` bytes at an address with no bits of `alignMask`, or null.
  KEL_METHOD_(char*) GetBuffer(uint32 length, uint32 alignMask) = 0;
  // Ends the borrow; `length` bytes were read or written.
  KEL_METHOD_(void) PutBuffer(char* buffer, uint32 length) = 0;
  KEL_METHOD DisableBuffering() = 0;
  KEL_METHOD EnableBuffering() = 0;
  KEL_METHOD GetUnbufferedStream(qvIBase** out) = 0;
};

struct qvIBufferedInputStream : qvIInputStream {
  KEL_INTERFACE_ID(0x616F5B48, 0xDA09, 0x11D3, 0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3);
  KEL_METHOD Init(qvIInputStream* stream, uint32 bufferSize) = 0;
};

struct qvIBufferedOutputStream : qvIOutputStream {
  KEL_INTERFACE_ID(0x6476378A, 0xDA09, 0x11D3, 0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3);
  KEL_METHOD Init(qvIOutputStream* stream, uint32 bufferSize) = 0;
};

// A buffered stream over `stream` with a buffer of `bufferSize` bytes (at
// least 1), with one reference.
KEL_API(qvresult) KEL_NewBufferedInputStream(qvIInputStream** out, qvIInputStream* stream,
                                             uint32 bufferSize);
KEL_API(qvresult) KEL_NewBufferedOutputStream(qvIOutputStream** out, qvIOutputStream* stream,
                                              uint32 bufferSize);
#endif
