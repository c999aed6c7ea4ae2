// The framework's byte-stream interfaces, shared by every stream of the
// system. Reads return 0 bytes at the end of a stream. Segment functions are
// called by ReadSegments and WriteSegments with a part of the stream's own
// buffer; a failure or a zero count from them ends the transfer without
// failing it.
#pragma once

#include "kel/base.h"
#include "kel/ibase.h"
#include "kel/results.h"
#include "kel/strings.h"

// Seek origins.
#define KEL_SEEK_SET 0
#define KEL_SEEK_CUR 1
#define KEL_SEEK_END 2

// Stream results beside 0x80470002 (closed) and 0x80470007 (would block).
#define KEL_E_STREAM_CLOSE_FAILED KEL_RESULT(0x80470003)  // closing the descriptor failed
#define KEL_E_BUFFER_CANNOT_FILL KEL_RESULT(0x80470004)   // no stream, or more kept than held

#ifdef __cplusplus
struct qvIFile;
struct qvIInputStream;
struct qvIOutputStream;

// Called by ReadSegments: `segment` holds `count` readable bytes, `offset`
// bytes after the first byte handed over in this call; *consumed tells how
// many the writer took.
typedef qvresult(__cdecl* qvWriteSegmentProc)(qvIInputStream* stream, void* closure,
                                             const char* segment, uint32 offset, uint32 count,
                                             uint32* consumed);
// Called by WriteSegments: the reader fills up to `count` bytes of `segment`
// and tells in *supplied how many it wrote.
typedef qvresult(__cdecl* qvReadSegmentProc)(qvIOutputStream* stream, void* closure,
                                            char* segment, uint32 offset, uint32 count,
                                            uint32* supplied);

struct qvIInputStream : qvIBase {
  KEL_INTERFACE_ID(0xFA9C7F6C, 0x61B3, 0x11D4, 0x98, 0x77, 0x00, 0xC0, 0x4F, 0xA0, 0xCF, 0x4A);
  KEL_METHOD Close() = 0;
  KEL_METHOD Available(uint32* out) = 0;  // readable without blocking
  KEL_METHOD Read(char* buffer, uint32 count, uint32* read) = 0;
  KEL_METHOD ReadSegments(qvWriteSegmentProc writer, void* closure, uint32 count,
                          uint32* read) = 0;
  KEL_METHOD IsNonBlocking(bool* out) = 0;
};

struct qvIOutputStream : qvIBase {
  KEL_INTERFACE_ID(0x0D0ACD2A, 0x61B4, 0x11D4, 0x98, 0x77, 0x00, 0xC0, 0x4F, 0xA0, 0xCF, 0x4A);
  KEL_METHOD Close() = 0;
  KEL_METHOD Flush() = 0;
  KEL_METHOD Write(const char* buffer, uint32 count, uint32* written) = 0;
  KEL_METHOD WriteFrom(qvIInputStream* source, uint32 count, uint32* written) = 0;
  KEL_METHOD WriteSegments(qvReadSegmentProc reader, void* closure, uint32 count,
                           uint32* written) = 0;
  KEL_METHOD IsNonBlocking(bool* out) = 0;
};

struct qvISeekableStream : qvIBase {
  KEL_INTERFACE_ID(0x8429D350, 0x1040, 0x4661, 0x8B, 0x71, 0xF2, 0xA6, 0xBA, 0x45, 0x59, 0x80);
  KEL_METHOD Seek(int32 whence, int64 offset) = 0;  // KEL_SEEK_SET, _CUR or _END
  KEL_METHOD Tell(int64* out) = 0;
  KEL_METHOD SetEOF() = 0;
};

struct qvIFileInputStream : qvIInputStream {
  KEL_INTERFACE_ID(0xE3D56A20, 0xC7EC, 0x11D3, 0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3);
  KEL_METHOD Init(qvIFile* file, int32 openFlags, int32 mode, int32 behaviourFlags) = 0;
};

struct qvIFileOutputStream : qvIOutputStream {
  KEL_INTERFACE_ID(0xE6F68040, 0xC7EC, 0x11D3, 0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3);
  KEL_METHOD Init(qvIFile* file, int32 openFlags, int32 mode, int32 behaviourFlags) = 0;
};

struct qvILineInputStream : qvIBase {
  KEL_INTERFACE_ID(0xC97B466C, 0x1E6E, 0x4773, 0xA4, 0xAB, 0x2B, 0x2B, 0x31, 0x90, 0xA7, 0xA6);
  // The next line without its line end; *more is false after the last one.
  KEL_METHOD ReadLine(qvStringContainer* line, bool* more) = 0;
};

struct qvISafeOutputStream : qvIBase {
  KEL_INTERFACE_ID(0x5F914307, 0x5C34, 0x4E1F, 0x8E, 0x32, 0xEC, 0x74, 0x9D, 0x25, 0xB2, 0x7A);
  KEL_METHOD Finish() = 0;  // commits what was written
};
#endif

// File streams over a local file's runtime descriptor.
#define KEL_FILE_INPUT_STREAM_CONTRACTID "@core/network/file-input-stream;1"
#define KEL_FILE_OUTPUT_STREAM_CONTRACTID "@core/network/file-output-stream;1"
#define KEL_SAFE_FILE_OUTPUT_STREAM_CONTRACTID "@core/network/safe-file-output-stream;1"

// Behaviour flags of the file input stream.
#define KEL_FILE_STREAM_DELETE_ON_CLOSE 0x02
#define KEL_FILE_STREAM_CLOSE_ON_EOF 0x04
#define KEL_FILE_STREAM_REOPEN_ON_REWIND 0x08

#ifdef __cplusplus
// {BE9A53AE-C7E9-11D3-8CDA-0060B0FC14A3}
constexpr qvID KEL_FILE_INPUT_STREAM_CID = {0xBE9A53AE, 0xC7E9, 0x11D3,
                                            {0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3}};
// {C272FEE0-C7E9-11D3-8CDA-0060B0FC14A3}
constexpr qvID KEL_FILE_OUTPUT_STREAM_CID = {0xC272FEE0, 0xC7E9, 0x11D3,
                                             {0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3}};
// {A181AF0D-68B8-4308-94DB-D4F859058215}
constexpr qvID KEL_SAFE_FILE_OUTPUT_STREAM_CID = {0xA181AF0D, 0x68B8, 0x4308,
                                                  {0x94, 0xDB, 0xD4, 0xF8, 0x59, 0x05, 0x82, 0x15}};

// Each creates the stream and calls its Init with the arguments (-1 for
// the open flags or the mode takes the stream's default); out is set only
// on success. The safe stream writes into a file beside `file` and puts it
// in place of `file` only at Finish; Close without Finish keeps the old file.
KEL_API(qvresult) KEL_NewFileInputStream(qvIInputStream** out, qvIFile* file, int32 openFlags,
                                         int32 mode, int32 behaviourFlags);
KEL_API(qvresult) KEL_NewFileOutputStream(qvIOutputStream** out, qvIFile* file, int32 openFlags,
                                          int32 mode, int32 behaviourFlags);
KEL_API(qvresult) KEL_NewSafeFileOutputStream(qvIOutputStream** out, qvIFile* file,
                                              int32 openFlags, int32 mode, int32 behaviourFlags);
#endif
