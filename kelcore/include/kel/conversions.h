// Text conversions between UTF-16 (qvWStringContainer), UTF-8 and the
// Windows ANSI code page ("native", qvStringContainer), UTF-8 helpers on raw
// byte ranges, Base64, XML escaping and the number parsers. Buffers that these
// functions return come from the C heap and are freed with KEL_Free.
#pragma once

#include "kel/base.h"
#include "kel/strings.h"

// Container conversions. Each replaces the destination's text. Encoding
// errors are never reported; the native ones report 0x8007000E when the
// destination cannot be sized and a system failure as its result code.
KEL_API(qvresult) KEL_ASCIIToUTF16(const qvStringContainer* source,
                                   qvWStringContainer* destination);
KEL_API(qvresult) KEL_UTF16ToASCII(const qvWStringContainer* source,
                                   qvStringContainer* destination);
KEL_API(qvresult) KEL_UTF8ToUTF16(const qvStringContainer* source,
                                  qvWStringContainer* destination);
KEL_API(qvresult) KEL_UTF16ToUTF8(const qvWStringContainer* source,
                                  qvStringContainer* destination);
KEL_API(qvresult) KEL_NativeToUTF16(const qvStringContainer* source,
                                    qvWStringContainer* destination);
KEL_API(qvresult) KEL_UTF16ToNative(const qvWStringContainer* source,
                                    qvStringContainer* destination);
KEL_API(qvresult) KEL_NativeToUTF8(const qvStringContainer* source,
                                   qvStringContainer* destination);
KEL_API(qvresult) KEL_UTF8ToNative(const qvStringContainer* source,
                                   qvStringContainer* destination);
KEL_API(int32) KEL_IsNativeUTF8(void);  // always 0

// Length of the UTF-8 sequence that each first byte starts (1 to 6;
// continuation bytes and 0xFE, 0xFF count 1).
KEL_API_DATA(const uint8* const) KEL_UTF8_Skip;

// UTF-8 on raw bytes. Character indexes and counts are counts of sequences.
// A negative byte length means "up to the zero byte".
KEL_API(uint32) KEL_UTF8ToUnichar(const char* sequence);
KEL_API(int32) KEL_UnicharToUTF8(uint32 codePoint, char* buffer);  // buffer may be null
KEL_API(int32) KEL_GetUTF8ByteOffset(const char* text, int32 count);
KEL_API(int32) KEL_GetUTF8ByteOffset2(const char* text, int32 count, int32 byteLength);
KEL_API(int32) KEL_UTF8PtrToOffset(const char* start, const char* position);
KEL_API(const char*) KEL_UTF8OffsetToPtr(const char* pointer, int32 offset);
KEL_API(int32) KEL_UTF8FindFirst(const char* text, int32 byteLength, int32 startIndex,
                                 const char* set, int32 setLength, int32 invert);
KEL_API(int32) KEL_UTF8FindLast(const char* text, int32 byteLength, int32 lastIndex,
                                const char* set, int32 setLength, int32 invert);
KEL_API(int32) KEL_UTF8FindFirstNotChar(const char* text, int32 byteLength, char value,
                                        int32 startIndex);
KEL_API(int32) KEL_UTF8FindFirstNotUnichar(const char* text, int32 byteLength, uint32 codePoint,
                                           int32 startIndex);
KEL_API(int32) KEL_UTF8FindLastNotChar(const char* text, int32 byteLength, char value,
                                       int32 lastIndex);
KEL_API(int32) KEL_UTF8FindLastNotUnichar(const char* text, int32 byteLength, uint32 codePoint,
                                          int32 lastIndex);
KEL_API(int32) KEL_UTF8Validate(const char* text, int32 byteLength, const char** end);
KEL_API(int32) KEL_UnicharValidate(uint32 codePoint);

// Base64 (standard alphabet, "=" padding). A length of 0 measures a
// zero-terminated source. With a null destination a new zero-terminated
// buffer is returned; a caller's destination gets no terminator.
KEL_API(char*) KEL_Base64Encode(const char* source, uint32 length, char* destination);
KEL_API(char*) KEL_Base64Decode(const char* source, uint32 length, char* destination);

// XML escaping of & < > " ' into new KEL_Alloc blocks.
KEL_API(char*) KEL_EscapeXML(const char* text);
KEL_API(char16*) KEL_EscapeXMLW(const char16* text, int32 length);  // -1: zero-terminated

// Number parsers. strtol/strtoul are the C library's; strtoll/strtoull
// accept bases 0 and 2-16 and wrap on overflow.
KEL_API(int32) KEL_strtol(const char* text, char** end, int32 base);
KEL_API(uint32) KEL_strtoul(const char* text, char** end, int32 base);
KEL_API(int64) KEL_strtoll(const char* text, char** end, int32 base);
KEL_API(uint64) KEL_strtoull(const char* text, char** end, int32 base);
