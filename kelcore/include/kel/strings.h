// The framework's text containers: qvStringContainer holds 8-bit units
// (ASCII, UTF-8 or the native code page, as the interface carrying it says),
// qvWStringContainer 16-bit UTF-16 units. Code outside kelcore never touches
// the fields: it initialises a container with KEL_StringAlloc, uses the
// exports below and finishes it with KEL_StringFree.
#pragma once

#include "kel/base.h"

typedef struct qvStringContainer {
  char* m_data;     // never null: an empty text points at a static zero unit
  uint32 m_length;  // units, terminator not counted
  uint32 m_flags;   // low half: data flags, high half: class flags
} qvStringContainer;

typedef struct qvWStringContainer {
  char16* m_data;
  uint32 m_length;
  uint32 m_flags;
} qvWStringContainer;

#ifdef __cplusplus
static_assert(sizeof(qvStringContainer) == KEL_LAYOUT(12, 16), "qvStringContainer is a pointer and two 32-bit words");
static_assert(sizeof(qvWStringContainer) == KEL_LAYOUT(12, 16), "qvWStringContainer is a pointer and two 32-bit words");
#endif

// Data flags (low 16 bits of m_flags).
#define KEL_STRING_TERMINATED 0x0001u  // a zero unit stands at m_data[m_length]
#define KEL_STRING_VOID 0x0002u        // no value; distinct from the empty text
#define KEL_STRING_SHARED 0x0004u      // data lies in a shared, reference-counted buffer
#define KEL_STRING_OWNED 0x0008u       // data is a C-heap block the container frees
#define KEL_STRING_INLINE 0x0010u      // data is the object's own inline buffer
// Class flags (high 16 bits of m_flags).
#define KEL_STRING_CLASS_INLINE 0x00010000u  // the object is an inline string

// Init flags of KEL_StringAlloc.
#define KEL_STRING_INIT_REFER 0x0002u         // point at the caller's data, which must outlive it
#define KEL_STRING_INIT_ADOPT 0x0004u         // take a KEL_Alloc block; freed by KEL_StringFree
#define KEL_STRING_INIT_UNTERMINATED 0x0008u  // the data has no zero unit at [length]

// Length and offset value meaning "measure to the first zero unit", "keep",
// "append" or "to the end", as each export says.
#define KEL_STRING_MEASURE 0xFFFFFFFFu

// Encodings of KEL_StringToWString and KEL_WStringToString.
#define KEL_ENCODING_ASCII 0
#define KEL_ENCODING_UTF8 1
#define KEL_ENCODING_NATIVE 2

// 8-bit family.
KEL_API(qvresult) KEL_StringAlloc(qvStringContainer* container, const char* data, uint32 length,
                                  uint32 flags);
KEL_API(void) KEL_StringFree(qvStringContainer* container);
KEL_API(uint32) KEL_StringGetConstantData(const qvStringContainer* container, const char** data,
                                          int32* terminated);
KEL_API(uint32) KEL_StringGetData(qvStringContainer* container, uint32 newLength, char** data);
KEL_API(char*) KEL_StringDuplicate(const qvStringContainer* container);
KEL_API(qvresult) KEL_StringSetData(qvStringContainer* container, const char* data, uint32 length);
KEL_API(qvresult) KEL_StringReplace(qvStringContainer* container, uint32 cutOffset,
                                    uint32 cutLength, const char* data, uint32 length);
KEL_API(qvresult) KEL_StringCopy(qvStringContainer* destination, const qvStringContainer* source);
KEL_API(qvresult) KEL_StringToWString(const qvStringContainer* source, int32 encoding,
                                      qvWStringContainer* destination);
KEL_API(int32) KEL_StringEquals(const qvStringContainer* a, const qvStringContainer* b);
KEL_API(int32) KEL_StringEqualsPtr(const qvStringContainer* container, const char* text);
KEL_API(int32) KEL_StringCompare(const qvStringContainer* a, const qvStringContainer* b);
KEL_API(int32) KEL_StringSetLength(qvStringContainer* container, uint32 length);
KEL_API(uint32) KEL_StringGetLength(const qvStringContainer* container);
KEL_API(const char*) KEL_StringGetBuffer(const qvStringContainer* container);
KEL_API(int32) KEL_StringIsEmpty(const qvStringContainer* container);
KEL_API(int32) KEL_StringIsNull(const qvStringContainer* container);
KEL_API(void) KEL_StringSetNull(qvStringContainer* container, int32 isVoid);
KEL_API(void) KEL_StringReserve(qvStringContainer* container, uint32 capacity);
KEL_API(uint32) KEL_StringHash(const qvStringContainer* container);

// 16-bit family: the same rules unit for unit.
KEL_API(qvresult) KEL_WStringAlloc(qvWStringContainer* container, const char16* data,
                                   uint32 length, uint32 flags);
KEL_API(void) KEL_WStringFree(qvWStringContainer* container);
KEL_API(uint32) KEL_WStringGetConstantData(const qvWStringContainer* container,
                                           const char16** data, int32* terminated);
KEL_API(uint32) KEL_WStringGetData(qvWStringContainer* container, uint32 newLength,
                                   char16** data);
KEL_API(char16*) KEL_WStringDuplicate(const qvWStringContainer* container);
KEL_API(qvresult) KEL_WStringSetData(qvWStringContainer* container, const char16* data,
                                     uint32 length);
KEL_API(qvresult) KEL_WStringReplace(qvWStringContainer* container, uint32 cutOffset,
                                     uint32 cutLength, const char16* data, uint32 length);
KEL_API(qvresult) KEL_WStringCopy(qvWStringContainer* destination,
                                  const qvWStringContainer* source);
KEL_API(qvresult) KEL_WStringToString(const qvWStringContainer* source, int32 encoding,
                                      qvStringContainer* destination);
KEL_API(int32) KEL_WStringEquals(const qvWStringContainer* a, const qvWStringContainer* b);
KEL_API(int32) KEL_WStringEqualsPtr(const qvWStringContainer* container, const char16* text);
KEL_API(int32) KEL_WStringCompare(const qvWStringContainer* a, const qvWStringContainer* b);
KEL_API(int32) KEL_WStringSetLength(qvWStringContainer* container, uint32 length);
KEL_API(uint32) KEL_WStringGetLength(const qvWStringContainer* container);
KEL_API(const char16*) KEL_WStringGetBuffer(const qvWStringContainer* container);
KEL_API(int32) KEL_WStringIsEmpty(const qvWStringContainer* container);
KEL_API(int32) KEL_WStringIsNull(const qvWStringContainer* container);
KEL_API(void) KEL_WStringSetNull(qvWStringContainer* container, int32 isVoid);
KEL_API(void) KEL_WStringReserve(qvWStringContainer* container, uint32 capacity);
KEL_API(uint32) KEL_WStringHash(const qvWStringContainer* container);
