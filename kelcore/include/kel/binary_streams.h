// Binary streams: numbers and strings in big-endian (network) byte order
// over another stream. A string goes as a 32-bit count followed by its
// bytes (8-bit and UTF-8 texts) or its big-endian units (16-bit texts).
// Plain reference counts: a binary stream belongs to one thread.
#pragma once

#include "kel/streams.h"

#define KEL_BINARY_INPUT_STREAM_CONTRACTID "@core/binaryinputstream;1"
#define KEL_BINARY_OUTPUT_STREAM_CONTRACTID "@core/binaryoutputstream;1"

#ifdef __cplusplus
// {C521A612-2AAD-46DB-B6AB-3B821FB150B1}
constexpr qvID KEL_BINARY_INPUT_STREAM_CID = {0xC521A612, 0x2AAD, 0x46DB,
                                              {0xB6, 0xAB, 0x3B, 0x82, 0x1F, 0xB1, 0x50, 0xB1}};
// {86C37B9A-74E7-4672-844E-6E7DD83BA484}
constexpr qvID KEL_BINARY_OUTPUT_STREAM_CID = {0x86C37B9A, 0x74E7, 0x4672,
                                               {0x84, 0x4E, 0x6E, 0x7D, 0xD8, 0x3B, 0xA4, 0x84}};

// Every write writes all its bytes or fails (0x80004005 when the stream
// stops taking them).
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
  KEL_METHOD WriteUtf8Z(const char16* text) = 0;  // written as its UTF-8 bytes
  KEL_METHOD WriteBytes(const char* bytes, uint32 count) = 0;
  KEL_METHOD WriteByteArray(const uint8* bytes, uint32 count) = 0;
};

struct qvIObjectOutputStream : qvIBinaryOutputStream {
  KEL_INTERFACE_ID(0x92C898AC, 0x5FDE, 0x4B99, 0x87, 0xB3, 0x5D, 0x48, 0x64, 0x22, 0x09, 0x4B);
  KEL_METHOD WriteObject(qvIBase* object, bool isStrongReference) = 0;
  KEL_METHOD WriteSingleRefObject(qvIBase* object) = 0;
  KEL_METHOD WriteCompoundObject(qvIBase* object, const qvID& iid, bool isStrongReference) = 0;
  KEL_METHOD WriteID(const qvID& id) = 0;
  // The wrapped stream's buffer, when it lends one (qvIStreamBufferAccess).
  KEL_METHOD_(char*) GetBuffer(uint32 length, uint32 alignMask) = 0;
  KEL_METHOD_(void) PutBuffer(char* buffer, uint32 length) = 0;
};

// Every read reads all its bytes or fails (0x80004005 when the stream ends
// first). Serialized counts above 256 MB are refused as corrupt.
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
  // `count` bytes in a KEL_Alloc block for the caller.
  KEL_METHOD ReadBytes(uint32 count, char** out) = 0;
  KEL_METHOD ReadByteArray(uint32 count, uint8** out) = 0;
};

struct qvIObjectInputStream : qvIBinaryInputStream {
  KEL_INTERFACE_ID(0x6C248606, 0x4EAE, 0x46FA, 0x9D, 0xF0, 0xBA, 0x58, 0x50, 0x23, 0x68, 0xEB);
  KEL_METHOD ReadObject(bool isStrongReference, qvIBase** out) = 0;
  KEL_METHOD ReadID(qvID* out) = 0;
  KEL_METHOD_(char*) GetBuffer(uint32 length, uint32 alignMask) = 0;
  KEL_METHOD_(void) PutBuffer(char* buffer, uint32 length) = 0;
};
#endif
