// The 8-bit text container exports.
#include "strings/string_export_bodies.h"

using namespace kelcore;

// Exposes the 8-bit container through plain functions that hold no logic of their own. Each passes
// its arguments to a shared template, and the container's type selects the 8-bit instantiation. A
// change of behaviour therefore belongs in the shared bodies, where it affects both container
// kinds.
KEL_API(qvresult) KEL_StringAlloc(qvStringContainer* container, const char* data, uint32 length,
                                  uint32 flags) {
  return ContainerAlloc(container, data, length, flags);
}

KEL_API(void) KEL_StringFree(qvStringContainer* container) { ContainerFree(container); }

KEL_API(uint32) KEL_StringGetConstantData(const qvStringContainer* container, const char** data,
                                          int32* terminated) {
  return ContainerGetConstantData(container, data, terminated);
}

KEL_API(uint32) KEL_StringGetData(qvStringContainer* container, uint32 newLength, char** data) {
  return ContainerGetData(container, newLength, data);
}

// The result is a separate KEL_Alloc block that belongs to the caller and is unaffected by later
// changes to the container.
KEL_API(char*) KEL_StringDuplicate(const qvStringContainer* container) {
  return ContainerDuplicate(container);
}

// The data may point into the container's own buffer, as ReplaceRange copies such units before
// editing.
KEL_API(qvresult) KEL_StringSetData(qvStringContainer* container, const char* data, uint32 length) {
  return ContainerSetData(container, data, length);
}

KEL_API(qvresult) KEL_StringReplace(qvStringContainer* container, uint32 cutOffset, uint32 cutLength,
                                    const char* data, uint32 length) {
  return ContainerReplace(container, cutOffset, cutLength, data, length);
}

KEL_API(qvresult) KEL_StringCopy(qvStringContainer* destination, const qvStringContainer* source) {
  return ContainerCopy(destination, source);
}

// The conversions are passed in the order ASCII, UTF-8, native. All three have the same type, so
// the compiler would not notice a swap.
KEL_API(qvresult) KEL_StringToWString(const qvStringContainer* source, int32 encoding,
                                      qvWStringContainer* destination) {
  return ContainerConvert(source, encoding, destination, KEL_ASCIIToUTF16, KEL_UTF8ToUTF16,
                          KEL_NativeToUTF16);
}

KEL_API(int32) KEL_StringEquals(const qvStringContainer* a, const qvStringContainer* b) {
  return ContainerEquals(a, b);
}

KEL_API(int32) KEL_StringEqualsPtr(const qvStringContainer* container, const char* text) {
  return ContainerEqualsPtr(container, text);
}

// Bytes are ordered as unsigned values, so 0x80 sorts after 'a' (0x61).
KEL_API(int32) KEL_StringCompare(const qvStringContainer* a, const qvStringContainer* b) {
  return ContainerCompare(a, b);
}

KEL_API(int32) KEL_StringSetLength(qvStringContainer* container, uint32 length) {
  return ContainerSetLength(container, length);
}

KEL_API(uint32) KEL_StringGetLength(const qvStringContainer* container) {
  return ContainerGetLength(container);
}

KEL_API(const char*) KEL_StringGetBuffer(const qvStringContainer* container) {
  return ContainerGetBuffer(container);
}

KEL_API(int32) KEL_StringIsEmpty(const qvStringContainer* container) { return ContainerIsEmpty(container); }

KEL_API(int32) KEL_StringIsNull(const qvStringContainer* container) { return ContainerIsNull(container); }

KEL_API(void) KEL_StringSetNull(qvStringContainer* container, int32 isVoid) {
  ContainerSetNull(container, isVoid);
}

KEL_API(void) KEL_StringReserve(qvStringContainer* container, uint32 capacity) {
  ContainerReserve(container, capacity);
}

// Hashing stops at the first zero byte: texts that differ only after one hash alike, though
// KEL_StringEquals tells them apart.
KEL_API(uint32) KEL_StringHash(const qvStringContainer* container) { return ContainerHash(container); }
