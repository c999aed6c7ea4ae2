// Supports primitives: small objects that carry one typed value through
// interfaces taking qvIBase. Each answers qvISupportsPrimitive and its own
// interface. Texts from ToString are KEL_Alloc blocks the caller frees.
#pragma once

#include "kel/ibase.h"
#include "kel/strings.h"

// Boxes a single value of a fixed type as a reference-counted object, so that it can pass through
// code that only handles qvIBase. The path is the same for the whole family: create an object by
// contract or class ID, store the value with SetData, hand it on as qvIBase, and let the receiver
// query for qvISupportsPrimitive, read the code from GetType and query again for the interface
// that matches it. Contract IDs, type codes, class IDs and interfaces are parallel lists, so a new
// primitive needs an entry in each.
#define KEL_SUPPORTS_ID_CONTRACTID "@core/supports-id;1"
#define KEL_SUPPORTS_CSTRING_CONTRACTID "@core/supports-cstring;1"
#define KEL_SUPPORTS_STRING_CONTRACTID "@core/supports-string;1"
#define KEL_SUPPORTS_PRBOOL_CONTRACTID "@core/supports-PRBool;1"
#define KEL_SUPPORTS_PRUINT8_CONTRACTID "@core/supports-PRUint8;1"
#define KEL_SUPPORTS_PRUINT16_CONTRACTID "@core/supports-PRUint16;1"
#define KEL_SUPPORTS_PRUINT32_CONTRACTID "@core/supports-PRUint32;1"
#define KEL_SUPPORTS_PRUINT64_CONTRACTID "@core/supports-PRUint64;1"
#define KEL_SUPPORTS_PRTIME_CONTRACTID "@core/supports-PRTime;1"
#define KEL_SUPPORTS_CHAR_CONTRACTID "@core/supports-char;1"
#define KEL_SUPPORTS_PRINT16_CONTRACTID "@core/supports-PRInt16;1"
#define KEL_SUPPORTS_PRINT32_CONTRACTID "@core/supports-PRInt32;1"
#define KEL_SUPPORTS_PRINT64_CONTRACTID "@core/supports-PRInt64;1"
#define KEL_SUPPORTS_FLOAT_CONTRACTID "@core/supports-float;1"
#define KEL_SUPPORTS_DOUBLE_CONTRACTID "@core/supports-double;1"
#define KEL_SUPPORTS_VOID_CONTRACTID "@core/supports-void;1"
#define KEL_SUPPORTS_INTERFACE_POINTER_CONTRACTID "@core/supports-interface-pointer;1"

// Type codes answered by GetType.
#define KEL_SUPPORTS_ID 1
// These codes are a separate numbering from the KEL_DATA_ codes of variant.h and must not be mixed
// with them: 2 is an 8-bit string here but KEL_DATA_INT32 there.
#define KEL_SUPPORTS_CSTRING 2
#define KEL_SUPPORTS_STRING 3
#define KEL_SUPPORTS_PRBOOL 4
#define KEL_SUPPORTS_PRUINT8 5
#define KEL_SUPPORTS_PRUINT16 6
#define KEL_SUPPORTS_PRUINT32 7
#define KEL_SUPPORTS_PRUINT64 8
// Shares the int64 payload with code 13, so the C++ type of the value cannot tell the two apart;
// only the code and the interface ID do.
#define KEL_SUPPORTS_PRTIME 9
#define KEL_SUPPORTS_CHAR 10
#define KEL_SUPPORTS_PRINT16 11
#define KEL_SUPPORTS_PRINT32 12
#define KEL_SUPPORTS_PRINT64 13
#define KEL_SUPPORTS_FLOAT 14
#define KEL_SUPPORTS_DOUBLE 15
#define KEL_SUPPORTS_VOID 16
#define KEL_SUPPORTS_INTERFACE_POINTER 17

#ifdef __cplusplus
// {ACF8DC40-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_ID_CID = {0xACF8DC40, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC41-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_CSTRING_CID = {0xACF8DC41, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC42-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_STRING_CID = {0xACF8DC42, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC43-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_PRBOOL_CID = {0xACF8DC43, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC44-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_PRUINT8_CID = {0xACF8DC44, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC46-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_PRUINT16_CID = {0xACF8DC46, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC47-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_PRUINT32_CID = {0xACF8DC47, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC48-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_PRUINT64_CID = {0xACF8DC48, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC49-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_PRTIME_CID = {0xACF8DC49, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC4A-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_CHAR_CID = {0xACF8DC4A, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC4B-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_PRINT16_CID = {0xACF8DC4B, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC4C-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_PRINT32_CID = {0xACF8DC4C, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {ACF8DC4D-4A25-11D3-9890-006008962422}
constexpr qvID KEL_SUPPORTS_PRINT64_CID = {0xACF8DC4D, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}};
// {CBF86870-4AC0-11D3-BAEA-00805F8A5DD7}
constexpr qvID KEL_SUPPORTS_FLOAT_CID = {0xCBF86870, 0x4AC0, 0x11D3, {0xBA, 0xEA, 0x00, 0x80, 0x5F, 0x8A, 0x5D, 0xD7}};
// {CBF86871-4AC0-11D3-BAEA-00805F8A5DD7}
constexpr qvID KEL_SUPPORTS_DOUBLE_CID = {0xCBF86871, 0x4AC0, 0x11D3, {0xBA, 0xEA, 0x00, 0x80, 0x5F, 0x8A, 0x5D, 0xD7}};
// {AF10F3E0-568D-11D3-BAF8-00805F8A5DD7}
constexpr qvID KEL_SUPPORTS_VOID_CID = {0xAF10F3E0, 0x568D, 0x11D3, {0xBA, 0xF8, 0x00, 0x80, 0x5F, 0x8A, 0x5D, 0xD7}};
// {A99FEBBA-1DD1-11B2-A943-B02334A6D083}
constexpr qvID KEL_SUPPORTS_INTERFACE_POINTER_CID = {0xA99FEBBA, 0x1DD1, 0x11B2, {0xA9, 0x43, 0xB0, 0x23, 0x34, 0xA6, 0xD0, 0x83}};

// The common base that lets a receiver find out what it holds before it knows the concrete type.
// It offers neither GetData nor ToString, because their signatures differ between the derived
// interfaces, so even printing a value takes a second query.
struct qvISupportsPrimitive : qvIBase {
  KEL_INTERFACE_ID(0xD0D4B136, 0x1DD1, 0x11B2, 0x93, 0x71, 0xF0, 0x72, 0x7E, 0xF8, 0x27, 0xC0);
  // Declared ahead of the derived methods, so it keeps the same place in each interface below.
  // Moving it, or adding a method beside it, shifts the methods of all derived interfaces and
  // breaks callers built against the old order.
  KEL_METHOD GetType(uint16* out) = 0;
};

// GetData may hand out null, after SetData(null) for instance, so test the pointer before reading
// the ID. A non-null result belongs to the caller.
struct qvISupportsID : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xD18290A0, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  // A KEL_Alloc copy of the ID, or null when none is held.
  KEL_METHOD GetData(qvID** out) = 0;
  KEL_METHOD SetData(const qvID* value) = 0;  // null clears
  KEL_METHOD ToString(char** out) = 0;         // the ID's text form, or "null"
};

// Data travels in containers, which carry a length, whereas ToString yields a bare char pointer
// without one. Use GetData where the text may hold zero units, since a reader of the bare pointer
// would stop at the first.
struct qvISupportsCString : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xD65FF270, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  // The container is the caller's: set it up with KEL_StringAlloc before the call and finish it
  // with KEL_StringFree.
  KEL_METHOD GetData(qvStringContainer* out) = 0;
  KEL_METHOD SetData(const qvStringContainer* value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

// The 16-bit counterpart of qvISupportsCString; its containers go through KEL_WStringAlloc and
// KEL_WStringFree.
struct qvISupportsString : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xD79DC970, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(qvWStringContainer* out) = 0;
  KEL_METHOD SetData(const qvWStringContainer* value) = 0;
  // The one ToString here that yields char16 rather than char, so code that prints primitives of
  // any kind needs a separate branch for type code 3.
  KEL_METHOD ToString(char16** out) = 0;  // a 16-bit copy
};

struct qvISupportsPRBool : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xDDC3B490, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(bool* out) = 0;
  KEL_METHOD SetData(bool value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

// SetData's argument is converted at the call, before the object sees it: passing 300 stores 300 -
// 256 = 44. Callers with wider values must check the range first.
struct qvISupportsPRUint8 : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xDEC2E4E0, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(uint8* out) = 0;
  KEL_METHOD SetData(uint8 value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

// Wider arguments wrap modulo 65536 at the call, so 65536 arrives as 0 and -1 as 65535.
struct qvISupportsPRUint16 : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xDFACB090, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(uint16* out) = 0;
  KEL_METHOD SetData(uint16 value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

struct qvISupportsPRUint32 : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xE01DC470, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(uint32* out) = 0;
  KEL_METHOD SetData(uint32 value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

struct qvISupportsPRUint64 : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xE13567C0, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(uint64* out) = 0;
  KEL_METHOD SetData(uint64 value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

// Has the same method shapes as qvISupportsPRInt64 but its own interface ID, so a query for one is
// not a query for the other.
struct qvISupportsPRTime : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xE2563630, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(int64* out) = 0;
  KEL_METHOD SetData(int64 value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

// Whether plain char is signed depends on the compiler, so cast to unsigned char before using the
// value as a number or an index.
struct qvISupportsChar : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xE2B05E40, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(char* out) = 0;
  KEL_METHOD SetData(char value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

struct qvISupportsPRInt16 : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xE30D94B0, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(int16* out) = 0;
  KEL_METHOD SetData(int16 value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

struct qvISupportsPRInt32 : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xE36C5250, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(int32* out) = 0;
  KEL_METHOD SetData(int32 value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

struct qvISupportsPRInt64 : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xE3CB0FF0, 0x4A1C, 0x11D3, 0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22);
  KEL_METHOD GetData(int64* out) = 0;
  KEL_METHOD SetData(int64 value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

// A double passed to SetData is rounded to float at the call: 16777217 becomes 16777216. Use
// qvISupportsDouble where that matters.
struct qvISupportsFloat : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xABEAA390, 0x4AC0, 0x11D3, 0xBA, 0xEA, 0x00, 0x80, 0x5F, 0x8A, 0x5D, 0xD7);
  KEL_METHOD GetData(float* out) = 0;
  KEL_METHOD SetData(float value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

// Holds whole numbers exactly up to 2^53; larger 64-bit integers belong in the 64-bit integer
// primitives.
struct qvISupportsDouble : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0xB32523A0, 0x4AC0, 0x11D3, 0xBA, 0xEA, 0x00, 0x80, 0x5F, 0x8A, 0x5D, 0xD7);
  KEL_METHOD GetData(double* out) = 0;
  KEL_METHOD SetData(double value) = 0;
  KEL_METHOD ToString(char** out) = 0;
};

// Carries a bare address. Whoever sets it must keep the target alive for as long as a receiver may
// use it, and both sides must agree on its type, which nothing here records.
struct qvISupportsVoid : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0x464484F0, 0x568D, 0x11D3, 0xBA, 0xF8, 0x00, 0x80, 0x5F, 0x8A, 0x5D, 0xD7);
  KEL_METHOD GetData(void** out) = 0;  // the pointer is not owned
  KEL_METHOD SetData(void* value) = 0;
  KEL_METHOD ToString(char** out) = 0;  // "[raw data]"
};

// Pairs an object with the ID of the interface it is meant to be used through. The two are set by
// separate calls, so a sender that wants both must make both.
struct qvISupportsInterfacePointer : qvISupportsPrimitive {
  KEL_INTERFACE_ID(0x995EA724, 0x1DD1, 0x11B2, 0x92, 0x11, 0xC2, 0x1B, 0xDD, 0x3E, 0x7E, 0xD0);
  // The caller releases the reference. The result is typed as qvIBase whatever the stored ID says,
  // so query it for the ID from GetDataIID before using it as that interface.
  KEL_METHOD GetData(qvIBase** out) = 0;  // AddRef'd
  KEL_METHOD SetData(qvIBase* value) = 0;
  // A null ID means no interface was named; check for it before querying with it, and free a
  // non-null copy after use.
  KEL_METHOD GetDataIID(qvID** out) = 0;  // a KEL_Alloc copy, or null
  KEL_METHOD SetDataIID(const qvID* iid) = 0;
  KEL_METHOD ToString(char** out) = 0;  // "[interface pointer]"
};

#endif
