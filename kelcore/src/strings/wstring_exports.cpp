// The 16-bit text container exports.
#include "strings/string_export_bodies.h"

using namespace kelcore;

// Gives the shared template bodies of string_export_bodies.h a plain exported face for 16-bit
// text. Each function forwards its arguments unchanged, so null handling, limits and result codes
// are decided in those templates and a change there reaches these exports too. The templates take
// their unit type from the container or pointer passed in. Only the conversion to 8-bit text adds
// something of its own, the set of converters.
KEL_API(qvresult) KEL_WStringAlloc(qvWStringContainer* container, const char16* data, uint32 length,
                                   uint32 flags) {
  return ContainerAlloc(container, data, length, flags);
}

KEL_API(void) KEL_WStringFree(qvWStringContainer* container) { ContainerFree(container); }

// A container can hold an adopted block that has no terminator, so use `terminated` before
// treating the data as a zero-ended text.
KEL_API(uint32) KEL_WStringGetConstantData(const qvWStringContainer* container, const char16** data,
                                           int32* terminated) {
  return ContainerGetConstantData(container, data, terminated);
}

KEL_API(uint32) KEL_WStringGetData(qvWStringContainer* container, uint32 newLength, char16** data) {
  return ContainerGetData(container, newLength, data);
}

KEL_API(char16*) KEL_WStringDuplicate(const qvWStringContainer* container) {
  return ContainerDuplicate(container);
}

KEL_API(qvresult) KEL_WStringSetData(qvWStringContainer* container, const char16* data, uint32 length) {
  return ContainerSetData(container, data, length);
}

KEL_API(qvresult) KEL_WStringReplace(qvWStringContainer* container, uint32 cutOffset, uint32 cutLength,
                                     const char16* data, uint32 length) {
  return ContainerReplace(container, cutOffset, cutLength, data, length);
}

KEL_API(qvresult) KEL_WStringCopy(qvWStringContainer* destination, const qvWStringContainer* source) {
  return ContainerCopy(destination, source);
}

// The one export here that spans both unit widths. The converters go in by position, ASCII, UTF-8,
// then native, and must stay in the order ContainerConvert expects.
KEL_API(qvresult) KEL_WStringToString(const qvWStringContainer* source, int32 encoding,
                                      qvStringContainer* destination) {
  return ContainerConvert(source, encoding, destination, KEL_UTF16ToASCII, KEL_UTF16ToUTF8,
                          KEL_UTF16ToNative);
}

KEL_API(int32) KEL_WStringEquals(const qvWStringContainer* a, const qvWStringContainer* b) {
  return ContainerEquals(a, b);
}

// `text` comes without a length, so its end can only be found from its own units.
KEL_API(int32) KEL_WStringEqualsPtr(const qvWStringContainer* container, const char16* text) {
  return ContainerEqualsPtr(container, text);
}

KEL_API(int32) KEL_WStringCompare(const qvWStringContainer* a, const qvWStringContainer* b) {
  return ContainerCompare(a, b);
}

KEL_API(int32) KEL_WStringSetLength(qvWStringContainer* container, uint32 length) {
  return ContainerSetLength(container, length);
}

KEL_API(uint32) KEL_WStringGetLength(const qvWStringContainer* container) {
  return ContainerGetLength(container);
}

KEL_API(const char16*) KEL_WStringGetBuffer(const qvWStringContainer* container) {
  return ContainerGetBuffer(container);
}

KEL_API(int32) KEL_WStringIsEmpty(const qvWStringContainer* container) { return ContainerIsEmpty(container); }

KEL_API(int32) KEL_WStringIsNull(const qvWStringContainer* container) { return ContainerIsNull(container); }

KEL_API(void) KEL_WStringSetNull(qvWStringContainer* container, int32 isVoid) {
  ContainerSetNull(container, isVoid);
}

// Returns nothing, so the caller cannot learn here whether the room was obtained and must still
// check the write that follows.
KEL_API(void) KEL_WStringReserve(qvWStringContainer* container, uint32 capacity) {
  ContainerReserve(container, capacity);
}

KEL_API(uint32) KEL_WStringHash(const qvWStringContainer* container) { return ContainerHash(container); }
