// The framework's byte-stream interfaces, shared by every stream of the
// system. Reads return 0 bytes at the end of a stream. Segment functions are
// called by ReadSegments and WriteSegments with a part of the stream's own
// buffer; a failure or a zero count from them ends the transfer without
// failing it.
#pragma once

#include "kel/base.h"
#include "kel/ibase.h"
#include "kel/strings.h"

// Seek origins.
#define KEL_SEEK_SET 0
#define KEL_SEEK_CUR 1
#define KEL_SEEK_END 2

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
// Binary streams over another stream: numbers big-endian, texts after a
// 32-bit count; the object streams add framework objects and IDs.
struct qvIBinaryOutputStream : qvIOutputStream {
  KEL_INTERFACE_ID(0x204EE610, 0x8765, 0x11D3, 0x90, 0xCF, 0x00, 0x40, 0x05, 0x6A, 0x90, 0x6E);
  KEL_METHOD SetOutputStream(qvIOutputStream* stream) = 0;
  KEL_METHOD WriteBoolean(bool value) = 0;
  KEL_METHOD Write8(uint8 value) = 0;
  KEL_METHOD Write16(uint16 value) = 0;
  KEL_METHOD Write32(uint32 value) = 0;
  KEL_METHOD Write64(uint64 value) = 0;
  KEL_METHOD WriteFloat(float value) = 0;
  KEL_METHOD WriteDouble(double value) = 0;
  KEL_METHOD WriteStringZ(const char* text) = 0;
  KEL_METHOD WriteWStringZ(const char16* text) = 0;
  KEL_METHOD WriteUtf8Z(const char16* text) = 0;
  KEL_METHOD WriteBytes(const char* bytes, uint32 count) = 0;
  KEL_METHOD WriteByteArray(const uint8* bytes, uint32 count) = 0;
};

struct qvIObjectOutputStream : qvIBinaryOutputStream {
  KEL_INTERFACE_ID(0x92C898AC, 0x5FDE, 0x4B99, 0x87, 0xB3, 0x5D, 0x48, 0x64, 0x22, 0x09, 0x4B);
  KEL_METHOD WriteObject(qvIBase* object, bool isStrongRef) = 0;
  KEL_METHOD WriteSingleRefObject(qvIBase* object) = 0;
  KEL_METHOD WriteCompoundObject(qvIBase* object, const qvID& iid, bool isStrongRef) = 0;
  KEL_METHOD WriteID(const qvID& id) = 0;
  KEL_METHOD_(char*) GetBuffer(uint32 length, uint32 alignMask) = 0;
  KEL_METHOD_(void) PutBuffer(char* buffer, uint32 length) = 0;
};

struct qvIBinaryInputStream : qvIInputStream {
  KEL_INTERFACE_ID(0x7B456CB0, 0x8772, 0x11D3, 0x90, 0xCF, 0x00, 0x40, 0x05, 0x6A, 0x90, 0x6E);
  KEL_METHOD SetInputStream(qvIInputStream* stream) = 0;
  KEL_METHOD ReadBoolean(bool* out) = 0;
  KEL_METHOD Read8(uint8* out) = 0;
  KEL_METHOD Read16(uint16* out) = 0;
  KEL_METHOD Read32(uint32* out) = 0;
  KEL_METHOD Read64(uint64* out) = 0;
  KEL_METHOD ReadFloat(float* out) = 0;
  KEL_METHOD ReadDouble(double* out) = 0;
  KEL_METHOD ReadCString(qvStringContainer* out) = 0;
  KEL_METHOD ReadString(qvWStringContainer* out) = 0;
  KEL_METHOD ReadBytes(uint32 count, char** out) = 0;
  KEL_METHOD ReadByteArray(uint32 count, uint8** out) = 0;
};

struct qvIObjectInputStream : qvIBinaryInputStream {
  KEL_INTERFACE_ID(0x6C248606, 0x4EAE, 0x46FA, 0x9D, 0xF0, 0xBA, 0x58, 0x50, 0x23, 0x68, 0xEB);
  KEL_METHOD ReadObject(bool isStrongRef, qvIBase** out) = 0;
  KEL_METHOD ReadID(qvID* out) = 0;
  KEL_METHOD_(char*) GetBuffer(uint32 length, uint32 alignMask) = 0;
  KEL_METHOD_(void) PutBuffer(char* buffer, uint32 length) = 0;
};
#endif
