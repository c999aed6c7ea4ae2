// Input streams that need no file: a stream over bytes in memory, a stream
// that reads a list of streams one after the other, a tee that copies what
// is read into an output stream, a wrapper that hands read bytes out as
// allocated text, and the reader of UTF-8 text as UTF-16 units.
#pragma once

#include "kel/streams.h"

#define KEL_STRING_INPUT_STREAM_CONTRACTID "@core/io/string-input-stream;1"
#define KEL_MULTIPLEX_INPUT_STREAM_CONTRACTID "@core/io/multiplex-input-stream;1"
#define KEL_SCRIPTABLE_INPUT_STREAM_CONTRACTID "@core/scriptableinputstream;1"

// Result of a read from a string input stream after a seek before its start.
#define KEL_E_STREAM_BAD_SEEK KEL_RESULT(0x8052E8CF)

#ifdef __cplusplus
struct qvIUnicharInputStream;

// {0ABB0835-5000-4790-AF28-61B3BA17C295}
constexpr qvID KEL_STRING_INPUT_STREAM_CID = {0x0ABB0835, 0x5000, 0x4790,
                                              {0xAF, 0x28, 0x61, 0xB3, 0xBA, 0x17, 0xC2, 0x95}};
// {565E3A2C-1DD2-11B2-8DA1-B4CEF17E568D}
constexpr qvID KEL_MULTIPLEX_INPUT_STREAM_CID = {0x565E3A2C, 0x1DD2, 0x11B2,
                                                 {0x8D, 0xA1, 0xB4, 0xCE, 0xF1, 0x7E, 0x56, 0x8D}};
// {7225C040-A9BF-11D3-A197-0050041CAF44}
constexpr qvID KEL_SCRIPTABLE_INPUT_STREAM_CID = {0x7225C040, 0xA9BF, 0x11D3,
                                                  {0xA1, 0x97, 0x00, 0x50, 0x04, 0x1C, 0xAF, 0x44}};

// Called by qvIUnicharInputStream::ReadSegments, like qvWriteSegmentProc in
// 16-bit units.
typedef qvresult(__cdecl* qvWriteUnicharSegmentProc)(qvIUnicharInputStream* stream, void* closure,
                                                    const char16* segment, uint32 offset,
                                                    uint32 count, uint32* consumed);

// Lengths of -1 are measured up to the first zero byte.
struct qvIStringInputStream : qvIInputStream {
  KEL_INTERFACE_ID(0x450CD2D4, 0xF0FD, 0x424D, 0xB3, 0x65, 0xB1, 0x25, 0x1F, 0x80, 0xFD, 0x53);
  // A private copy of the bytes, ending early at a zero byte.
  KEL_METHOD SetData(const char* data, int32 length) = 0;
  // Takes over a C-heap block, freed when the stream is done with it.
  KEL_METHOD AdoptData(char* data, int32 length) = 0;
  // Reads the caller's bytes, which must outlive the stream's use of them.
  KEL_METHOD ShareData(const char* data, int32 length) = 0;
};

struct qvIMultiplexInputStream : qvIInputStream {
  KEL_INTERFACE_ID(0xA076FD12, 0x1DD1, 0x11B2, 0xB1, 0x9A, 0xD5, 0x3B, 0x5D, 0xFF, 0xAA, 0xDE);
  KEL_METHOD GetCount(uint32* out) = 0;
  KEL_METHOD AppendStream(qvIInputStream* stream) = 0;
  KEL_METHOD InsertStream(qvIInputStream* stream, uint32 index) = 0;
  KEL_METHOD RemoveStream(uint32 index) = 0;
  KEL_METHOD GetStream(uint32 index, qvIInputStream** out) = 0;
};

struct qvIInputStreamTee : qvIInputStream {
  KEL_INTERFACE_ID(0x44E8B2C8, 0x1ECB, 0x4A63, 0x8B, 0x23, 0x3E, 0x35, 0x00, 0xC3, 0x4F, 0x32);
  KEL_METHOD GetSource(qvIInputStream** out) = 0;
  KEL_METHOD SetSource(qvIInputStream* source) = 0;
  KEL_METHOD GetSink(qvIOutputStream** out) = 0;
  KEL_METHOD SetSink(qvIOutputStream* sink) = 0;
};

struct qvIScriptableInputStream : qvIBase {
  KEL_INTERFACE_ID(0xA2A32F90, 0x9B90, 0x11D3, 0xA1, 0x89, 0x00, 0x50, 0x04, 0x1C, 0xAF, 0x44);
  KEL_METHOD Close() = 0;
  KEL_METHOD Init(qvIInputStream* stream) = 0;
  KEL_METHOD Available(uint32* out) = 0;
  // Up to `count` of the available bytes as a zero-terminated KEL_Alloc block.
  KEL_METHOD Read(uint32 count, char** out) = 0;
};

// Text read as UTF-16 units. 0 units with result 0 means the end of the text.
struct qvIUnicharInputStream : qvIBase {
  KEL_INTERFACE_ID(0xD5E3BD80, 0x6723, 0x4B92, 0xB0, 0xC9, 0x22, 0xF6, 0x16, 0x2F, 0xD9, 0x4F);
  KEL_METHOD Read(char16* buffer, uint32 count, uint32* read) = 0;
  KEL_METHOD ReadSegments(qvWriteUnicharSegmentProc writer, void* closure, uint32 count,
                          uint32* read) = 0;
  // Replaces the text of `out` with up to `count` units.
  KEL_METHOD ReadString(uint32 count, qvWStringContainer* out) = 0;
  KEL_METHOD Close() = 0;
};

// Streams over memory, each handed out with one reference; 0x8007000E when
// memory runs out.
// A copy of the container's bytes.
KEL_API(qvresult) KEL_NewStringInputStream(qvIInputStream** out, const qvStringContainer* text);
// A copy of the low byte of each unit.
KEL_API(qvresult) KEL_NewWStringInputStream(qvIInputStream** out, const qvWStringContainer* text);
// The caller's zero-terminated text, not copied.
KEL_API(qvresult) KEL_NewCharInputStream(qvIInputStream** out, const char* text);
// The caller's bytes, not copied; a negative length is measured up to a zero byte.
KEL_API(qvresult) KEL_NewByteInputStream(qvIInputStream** out, const char* bytes, int32 length);
// A tee reading `source` and copying into `sink` (either may be null).
KEL_API(qvresult) KEL_NewInputStreamTee(qvIInputStream** out, qvIInputStream* source,
                                        qvIOutputStream* sink);
#endif
