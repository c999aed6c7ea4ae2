// The 16-bit text container exports.
#include "kel/conversions.h"
#include "kel/results.h"
#include "kel/strings.h"
#include "string_ops.h"
#include "utf_conversions.h"

using namespace kel;

// Offers the 16-bit text container as plain functions, handing most of the work to helpers such as
// Assign, SetLength and ReplaceRange. A container holds a pointer, a length in units and flags
// that say whether the text is terminated, owned or void. KEL_WStringAlloc sets these fields up,
// so it comes before the other calls, and KEL_WStringFree releases the data at the end. Functions
// that read the fields directly need a non-null container.
KEL_API(qvresult) KEL_WStringAlloc(qvWStringContainer* container, const char16* data, uint32 length,
                                  uint32 flags) {
  if (!container) return KEL_OK;
  // Null data gives an empty container, whatever length and flags say.
  if (!data) {
    InitEmpty(*container);
    return KEL_OK;
  }
  if (length == KEL_STRING_MEASURE) {
    // Measuring needs a terminator, which such a text does not promise to have.
    if (flags & KEL_STRING_INIT_UNTERMINATED) return KEL_E_INVALIDARG;
    length = MeasureUnits(data);
  }
  // Both modes keep the caller's pointer without copying. Adopt marks it owned; refer does not, so
  // the caller must keep the text alive. ADOPT with UNTERMINATED, for example, stores
  // KEL_STRING_OWNED alone.
  if (flags & (KEL_STRING_INIT_REFER | KEL_STRING_INIT_ADOPT)) {
    container->m_data = const_cast<char16*>(data);
    container->m_length = length;
    container->m_flags = (flags & KEL_STRING_INIT_UNTERMINATED ? 0 : KEL_STRING_TERMINATED) |
                         (flags & KEL_STRING_INIT_ADOPT ? KEL_STRING_OWNED : 0);
    return KEL_OK;
  }
  // Assign works on an existing container, so the caller's raw memory is first made a valid empty
  // one.
  InitEmpty(*container);
  Assign(*container, data, length);
  return KEL_OK;
}

KEL_API(void) KEL_WStringFree(qvWStringContainer* container) {
  if (container) ReleaseData(*container);
}

KEL_API(uint32) KEL_WStringGetConstantData(const qvWStringContainer* container, const char16** data,
                                          int32* terminated) {
  if (data) *data = container->m_data;
  if (terminated) *terminated = container->m_flags & KEL_STRING_TERMINATED ? 1 : 0;
  return container->m_length;
}

KEL_API(uint32) KEL_WStringGetData(qvWStringContainer* container, uint32 newLength, char16** data) {
  *data = nullptr;
  if (newLength != KEL_STRING_MEASURE) {
    SetLength(*container, newLength);
    // A failed resize shows in the length. *data is still null then, which tells this 0 from that
    // of an empty text.
    if (container->m_length != newLength) return 0;
  }
  char16* writable = MakeWritable(*container);
  if (!writable) return 0;
  *data = writable;
  return container->m_length;
}

KEL_API(char16*) KEL_WStringDuplicate(const qvWStringContainer* container) {
  return HeapCopy(container->m_data, container->m_length);
}

KEL_API(qvresult) KEL_WStringSetData(qvWStringContainer* container, const char16* data, uint32 length) {
  Assign(*container, data, length);
  return KEL_OK;
}

KEL_API(qvresult) KEL_WStringReplace(qvWStringContainer* container, uint32 cutOffset,
                                    uint32 cutLength, const char16* data, uint32 length) {
  // Here the constant asks for an append, and cutLength is ignored.
  if (cutOffset == KEL_STRING_MEASURE)
    Append(*container, data, length);
  else
    ReplaceRange(*container, cutOffset, cutLength, data, length);
  return KEL_OK;
}

KEL_API(qvresult) KEL_WStringCopy(qvWStringContainer* destination, const qvWStringContainer* source) {
  Assign(*destination, *source);
  return KEL_OK;
}

KEL_API(qvresult) KEL_WStringToString(const qvWStringContainer* source, int32 encoding,
                                      qvStringContainer* destination) {
  // The conversions of the conversion exports, failures included.
  switch (encoding) {
    case KEL_ENCODING_ASCII:
      return KEL_UTF16ToASCII(source, destination);
    case KEL_ENCODING_UTF8:
      return KEL_UTF16ToUTF8(source, destination);
    case KEL_ENCODING_NATIVE:
      return KEL_UTF16ToNative(source, destination);
    default:
      return KEL_E_NOTIMPL;
  }
}

KEL_API(int32) KEL_WStringEquals(const qvWStringContainer* a, const qvWStringContainer* b) {
  return Equals(*a, *b) ? 1 : 0;
}

KEL_API(int32) KEL_WStringEqualsPtr(const qvWStringContainer* container, const char16* text) {
  return EqualsUnits(*container, text) ? 1 : 0;
}

KEL_API(int32) KEL_WStringCompare(const qvWStringContainer* a, const qvWStringContainer* b) {
  return Compare(*a, *b);
}

KEL_API(int32) KEL_WStringSetLength(qvWStringContainer* container, uint32 length) {
  SetLength(*container, length);
  return Capacity(*container);
}

KEL_API(uint32) KEL_WStringGetLength(const qvWStringContainer* container) {
  return container->m_length;
}

KEL_API(const char16*) KEL_WStringGetBuffer(const qvWStringContainer* container) {
  return container->m_data;
}

KEL_API(int32) KEL_WStringIsEmpty(const qvWStringContainer* container) {
  return container->m_length == 0 ? 1 : 0;
}

KEL_API(int32) KEL_WStringIsNull(const qvWStringContainer* container) {
  // This is the flag bit itself, so test it for non-zero, not for 1.
  return static_cast<int32>(container->m_flags & KEL_STRING_VOID);
}

KEL_API(void) KEL_WStringSetNull(qvWStringContainer* container, int32 isVoid) {
  SetVoid(*container, isVoid != 0);
}

KEL_API(void) KEL_WStringReserve(qvWStringContainer* container, uint32 capacity) {
  // Raising the request to the length keeps the text whole: length 10 with capacity 4 asks for 10.
  // Zero remains only for an empty text with no request, and then nothing is done.
  if (capacity < container->m_length) capacity = container->m_length;
  if (capacity) SetCapacity(*container, capacity);
}

KEL_API(uint32) KEL_WStringHash(const qvWStringContainer* container) { return Hash(*container); }
