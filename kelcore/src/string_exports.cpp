// The 8-bit text container exports.
#include "kel/conversions.h"
#include "kel/results.h"
#include "kel/strings.h"
#include "string_ops.h"
#include "utf_conversions.h"

using namespace kel;

// Gives C callers the operations on an 8-bit text container, most of them a thin call to a shared
// helper over its data pointer, length and flags. KEL_StringAlloc sets up the fields and comes
// before the other calls; KEL_StringFree ends the container's use. Those two accept a null
// container, while the others read it or pass it on unchecked. KEL_STRING_MEASURE stands in for a
// number with a different meaning by call: measure the data, keep the length, or append.
KEL_API(qvresult) KEL_StringAlloc(qvStringContainer* container, const char* data, uint32 length,
                                  uint32 flags) {
  if (!container) return KEL_OK;
  if (!data) {
    InitEmpty(*container);
    return KEL_OK;
  }
  if (length == KEL_STRING_MEASURE) {
    // Measuring looks for a terminator, which the caller has just said is missing.
    if (flags & KEL_STRING_INIT_UNTERMINATED) return KEL_E_INVALIDARG;
    length = MeasureUnits(data);
  }
  // Both modes store the caller's pointer without copying. Adopted data is marked as owned;
  // referred data is not, so it must outlive its use here.
  if (flags & (KEL_STRING_INIT_REFER | KEL_STRING_INIT_ADOPT)) {
    container->m_data = const_cast<char*>(data);
    container->m_length = length;
    container->m_flags = (flags & KEL_STRING_INIT_UNTERMINATED ? 0 : KEL_STRING_TERMINATED) |
                         (flags & KEL_STRING_INIT_ADOPT ? KEL_STRING_OWNED : 0);
    return KEL_OK;
  }
  // The container's fields may hold anything at this point, so they are made valid before Assign
  // works on them.
  InitEmpty(*container);
  Assign(*container, data, length);
  return KEL_OK;
}

KEL_API(void) KEL_StringFree(qvStringContainer* container) {
  if (container) ReleaseData(*container);
}

KEL_API(uint32) KEL_StringGetConstantData(const qvStringContainer* container, const char** data,
                                          int32* terminated) {
  if (data) *data = container->m_data;
  // Callers must look at this before treating the data as a C string; without the flag only the
  // returned length bounds it.
  if (terminated) *terminated = container->m_flags & KEL_STRING_TERMINATED ? 1 : 0;
  return container->m_length;
}

KEL_API(uint32) KEL_StringGetData(qvStringContainer* container, uint32 newLength, char** data) {
  *data = nullptr;
  // KEL_STRING_MEASURE keeps the current length and just asks for writable data.
  if (newLength != KEL_STRING_MEASURE) {
    SetLength(*container, newLength);
    // The length is compared because a failed change shows there. *data is still null then, which
    // tells failure from a text of length 0.
    if (container->m_length != newLength) return 0;
  }
  char* writable = MakeWritable(*container);
  if (!writable) return 0;
  *data = writable;
  return container->m_length;
}

KEL_API(char*) KEL_StringDuplicate(const qvStringContainer* container) {
  return HeapCopy(container->m_data, container->m_length);
}

KEL_API(qvresult) KEL_StringSetData(qvStringContainer* container, const char* data, uint32 length) {
  Assign(*container, data, length);
  return KEL_OK;
}

KEL_API(qvresult) KEL_StringReplace(qvStringContainer* container, uint32 cutOffset,
                                    uint32 cutLength, const char* data, uint32 length) {
  // In the append case cutLength is ignored.
  if (cutOffset == KEL_STRING_MEASURE)
    Append(*container, data, length);
  else
    ReplaceRange(*container, cutOffset, cutLength, data, length);
  return KEL_OK;
}

KEL_API(qvresult) KEL_StringCopy(qvStringContainer* destination, const qvStringContainer* source) {
  // Passes the whole source container, flags included, where KEL_StringSetData has just a pointer
  // and a length.
  Assign(*destination, *source);
  return KEL_OK;
}

KEL_API(qvresult) KEL_StringToWString(const qvStringContainer* source, int32 encoding,
                                      qvWStringContainer* destination) {
  // The conversions of the conversion exports, failures included.
  switch (encoding) {
    case KEL_ENCODING_ASCII:
      return KEL_ASCIIToUTF16(source, destination);
    case KEL_ENCODING_UTF8:
      return KEL_UTF8ToUTF16(source, destination);
    case KEL_ENCODING_NATIVE:
      return KEL_NativeToUTF16(source, destination);
    default:
      // An unknown encoding leaves the destination untouched.
      return KEL_E_NOTIMPL;
  }
}

KEL_API(int32) KEL_StringEquals(const qvStringContainer* a, const qvStringContainer* b) {
  return Equals(*a, *b) ? 1 : 0;
}

KEL_API(int32) KEL_StringEqualsPtr(const qvStringContainer* container, const char* text) {
  return EqualsUnits(*container, text) ? 1 : 0;
}

KEL_API(int32) KEL_StringCompare(const qvStringContainer* a, const qvStringContainer* b) {
  return Compare(*a, *b);
}

KEL_API(int32) KEL_StringSetLength(qvStringContainer* container, uint32 length) {
  SetLength(*container, length);
  // The result is the capacity after the change, not a status.
  return Capacity(*container);
}

KEL_API(uint32) KEL_StringGetLength(const qvStringContainer* container) {
  return container->m_length;
}

KEL_API(const char*) KEL_StringGetBuffer(const qvStringContainer* container) {
  return container->m_data;
}

KEL_API(int32) KEL_StringIsEmpty(const qvStringContainer* container) {
  return container->m_length == 0 ? 1 : 0;
}

KEL_API(int32) KEL_StringIsNull(const qvStringContainer* container) {
  // Returns the flag bit itself, so test for nonzero rather than for 1.
  return static_cast<int32>(container->m_flags & KEL_STRING_VOID);
}

KEL_API(void) KEL_StringSetNull(qvStringContainer* container, int32 isVoid) {
  SetVoid(*container, isVoid != 0);
}

KEL_API(void) KEL_StringReserve(qvStringContainer* container, uint32 capacity) {
  // Reserving never cuts the text: a request for 5 on a text of 12 becomes 12. A request for 0 on
  // an empty text does nothing.
  if (capacity < container->m_length) capacity = container->m_length;
  if (capacity) SetCapacity(*container, capacity);
}

KEL_API(uint32) KEL_StringHash(const qvStringContainer* container) { return Hash(*container); }
