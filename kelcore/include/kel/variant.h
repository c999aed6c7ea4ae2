// The variant ("@core/variant;1"): one value of any of the data types below,
// converted on request into another type where a conversion exists. Buffers
// and ID copies it hands out are KEL_Alloc blocks the caller frees.
//
// Conversion results: 0x80460001 no conversion, 0x80460003 the value does
// not fit the target type, 0x00460001 success with the fraction dropped.
#pragma once

#include "kel/ibase.h"
#include "kel/strings.h"

#define KEL_VARIANT_CONTRACTID "@core/variant;1"

// Data type codes.
#define KEL_DATA_INT8 0
#define KEL_DATA_INT16 1
#define KEL_DATA_INT32 2
#define KEL_DATA_INT64 3
#define KEL_DATA_UINT8 4
#define KEL_DATA_UINT16 5
#define KEL_DATA_UINT32 6
#define KEL_DATA_UINT64 7
#define KEL_DATA_FLOAT 8
#define KEL_DATA_DOUBLE 9
#define KEL_DATA_BOOL 10
#define KEL_DATA_CHAR 11
#define KEL_DATA_WCHAR 12
#define KEL_DATA_VOID 13
#define KEL_DATA_ID 14
#define KEL_DATA_WSTRING_OBJECT2 15  // a 16-bit string object, as code 25
#define KEL_DATA_CHAR_TEXT 16        // zero-terminated 8-bit copy
#define KEL_DATA_WCHAR_TEXT 17       // zero-terminated 16-bit copy
#define KEL_DATA_INTERFACE 18        // held as qvIBase
#define KEL_DATA_INTERFACE_WITH_ID 19
#define KEL_DATA_ARRAY 20
#define KEL_DATA_CHAR_TEXT_SIZED 21
#define KEL_DATA_WCHAR_TEXT_SIZED 22
#define KEL_DATA_UTF8_STRING 23
#define KEL_DATA_CSTRING 24
#define KEL_DATA_WSTRING 25
#define KEL_DATA_EMPTY_ARRAY 254
#define KEL_DATA_EMPTY 255

#ifdef __cplusplus
// {0D6EA1D0-879C-11D5-90EF-0010A4E73D9A}
constexpr qvID KEL_VARIANT_CID = {0x0D6EA1D0, 0x879C, 0x11D5,
                                  {0x90, 0xEF, 0x00, 0x10, 0xA4, 0xE7, 0x3D, 0x9A}};

struct qvIVariant : qvIBase {
  KEL_INTERFACE_ID(0x6C9EB060, 0x8C6A, 0x11D5, 0x90, 0xF3, 0x00, 0x10, 0xA4, 0xE7, 0x3D, 0x9A);
  KEL_METHOD GetDataType(uint16* out) = 0;
  KEL_METHOD GetAsInt8(int8* out) = 0;
  KEL_METHOD GetAsInt16(int16* out) = 0;
  KEL_METHOD GetAsInt32(int32* out) = 0;
  KEL_METHOD GetAsInt64(int64* out) = 0;
  KEL_METHOD GetAsUint8(uint8* out) = 0;
  KEL_METHOD GetAsUint16(uint16* out) = 0;
  KEL_METHOD GetAsUint32(uint32* out) = 0;
  KEL_METHOD GetAsUint64(uint64* out) = 0;
  KEL_METHOD GetAsFloat(float* out) = 0;
  KEL_METHOD GetAsDouble(double* out) = 0;
  KEL_METHOD GetAsBool(bool* out) = 0;
  KEL_METHOD GetAsChar(char* out) = 0;
  KEL_METHOD GetAsWChar(char16* out) = 0;
  KEL_METHOD GetAsID(qvID* out) = 0;
  KEL_METHOD GetAsWideString(qvWStringContainer* out) = 0;
  KEL_METHOD GetAsWideString2(qvWStringContainer* out) = 0;
  KEL_METHOD GetAsNarrowString(qvStringContainer* out) = 0;
  KEL_METHOD GetAsUTF8String(qvStringContainer* out) = 0;
  KEL_METHOD GetAsNewText(char** out) = 0;
  KEL_METHOD GetAsNewWideText(char16** out) = 0;
  KEL_METHOD GetAsBase(qvIBase** out) = 0;
  // A copy of the interface's ID in *iid and the object queried for it.
  KEL_METHOD GetAsInterface(qvID** iid, void** out) = 0;
  KEL_METHOD GetAsArray(uint16* elementType, qvID* elementIID, uint32* count, void** out) = 0;
  KEL_METHOD GetAsNewTextWithSize(uint32* size, char** out) = 0;
  KEL_METHOD GetAsNewWideTextWithSize(uint32* size, char16** out) = 0;
};

// Setters of a read-only variant answer 0x80460002; a variant made read-only
// never becomes writable again. A setter that fails keeps the old value.
struct qvIWritableVariant : qvIVariant {
  KEL_INTERFACE_ID(0x5586A590, 0x8C82, 0x11D5, 0x90, 0xF3, 0x00, 0x10, 0xA4, 0xE7, 0x3D, 0x9A);
  KEL_METHOD GetWritable(bool* out) = 0;
  KEL_METHOD SetWritable(bool writable) = 0;
  KEL_METHOD SetAsInt8(int8 value) = 0;
  KEL_METHOD SetAsInt16(int16 value) = 0;
  KEL_METHOD SetAsInt32(int32 value) = 0;
  KEL_METHOD SetAsInt64(int64 value) = 0;
  KEL_METHOD SetAsUint8(uint8 value) = 0;
  KEL_METHOD SetAsUint16(uint16 value) = 0;
  KEL_METHOD SetAsUint32(uint32 value) = 0;
  KEL_METHOD SetAsUint64(uint64 value) = 0;
  KEL_METHOD SetAsFloat(float value) = 0;
  KEL_METHOD SetAsDouble(double value) = 0;
  KEL_METHOD SetAsBool(bool value) = 0;
  KEL_METHOD SetAsChar(char value) = 0;
  KEL_METHOD SetAsWChar(char16 value) = 0;
  KEL_METHOD SetAsID(const qvID& value) = 0;
  KEL_METHOD SetAsWideString(const qvWStringContainer* value) = 0;
  KEL_METHOD SetAsWideString2(const qvWStringContainer* value) = 0;
  KEL_METHOD SetAsNarrowString(const qvStringContainer* value) = 0;
  KEL_METHOD SetAsUTF8String(const qvStringContainer* value) = 0;
  KEL_METHOD SetAsText(const char* text) = 0;
  KEL_METHOD SetAsWideText(const char16* text) = 0;
  KEL_METHOD SetAsBase(qvIBase* value) = 0;
  KEL_METHOD SetAsInterface(const qvID& iid, void* value) = 0;
  KEL_METHOD SetAsArray(uint16 elementType, const qvID* elementIID, uint32 count, void* elements) = 0;
  KEL_METHOD SetAsTextWithSize(uint32 size, const char* text) = 0;
  KEL_METHOD SetAsWideTextWithSize(uint32 size, const char16* text) = 0;
  KEL_METHOD SetAsVoid() = 0;
  KEL_METHOD SetAsEmpty() = 0;
  KEL_METHOD SetAsEmptyArray() = 0;
  KEL_METHOD SetFromVariant(qvIVariant* source) = 0;
};
#endif
