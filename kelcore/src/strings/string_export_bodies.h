// The bodies of the text container exports, one for both container kinds:
// KEL_String* and KEL_WString* forward here with qvStringContainer and
// qvWStringContainer.
#pragma once

#include "kel/conversions.h"
#include "kel/results.h"
#include "kel/strings.h"
#include "strings/string_ops.h"

namespace kelcore {

// Turns the C-style arguments of the exports into calls of the internal string operations, and
// their results into lengths, 0 or 1 values and result codes. ContainerAlloc must set up a
// container before the other functions read its words, and ContainerFree ends its use. These two
// accept a null container, while the others expect valid ones. Readers hand out pointers into the
// container's own data, so such a pointer holds only until the container is changed or freed.
template <class S>
qvresult ContainerAlloc(S* container, const UnitOf<S>* data, uint32 length, uint32 flags) {
  if (!container) return KEL_OK;
  // Null data gives the empty text whatever the length and flags say.
  if (!data) {
    InitEmpty(*container);
    return KEL_OK;
  }
  if (length == KEL_STRING_MEASURE) {
    // Measuring looks for a zero unit, which unterminated data does not promise. The container has
    // not been written at this point.
    if (flags & KEL_STRING_INIT_UNTERMINATED) return KEL_E_INVALIDARG;
    length = MeasureUnits(data);
  }
  if (flags & (KEL_STRING_INIT_REFER | KEL_STRING_INIT_ADOPT)) {
    // No copy is made here: the container points at the caller's units. Referred units must
    // outlive that use, while adopted ones are marked as owned. With both flags set, adoption
    // decides.
    container->m_data = const_cast<UnitOf<S>*>(data);
    container->m_length = length;
    container->m_flags = (flags & KEL_STRING_INIT_UNTERMINATED ? 0 : KEL_STRING_TERMINATED) |
                         (flags & KEL_STRING_INIT_ADOPT ? KEL_STRING_OWNED : 0);
    return KEL_OK;
  }
  // Assign reads the present length and flags, so the raw memory must become a valid empty text
  // first.
  InitEmpty(*container);
  Assign(*container, data, length);
  return KEL_OK;
}

template <class S>
void ContainerFree(S* container) {
  if (container) ReleaseData(*container);
}

// Either output may be null. The returned length is needed when the data is not terminated or
// holds zero units.
template <class S>
uint32 ContainerGetConstantData(const S* container, const UnitOf<S>** data, int32* terminated) {
  if (data) *data = container->m_data;
  if (terminated) *terminated = container->m_flags & KEL_STRING_TERMINATED ? 1 : 0;
  return container->m_length;
}

template <class S>
uint32 ContainerGetData(S* container, uint32 newLength, UnitOf<S>** data) {
  *data = nullptr;
  // KEL_STRING_MEASURE as the new length keeps the current one.
  if (newLength != KEL_STRING_MEASURE) {
    SetLength(*container, newLength);
    // A failed SetLength leaves the text as it was, so a length other than the requested one
    // reveals it.
    if (container->m_length != newLength) return 0;
  }
  UnitOf<S>* writable = MakeWritable(*container);
  // The pointer is still null here, which tells a failure from an empty text, whose length is also
  // 0.
  if (!writable) return 0;
  *data = writable;
  return container->m_length;
}

// The length is passed explicitly, so zero units inside the text are copied too.
template <class S>
UnitOf<S>* ContainerDuplicate(const S* container) {
  return HeapCopy(container->m_data, container->m_length);
}

template <class S>
qvresult ContainerSetData(S* container, const UnitOf<S>* data, uint32 length) {
  Assign(*container, data, length);
  return KEL_OK;
}

template <class S>
qvresult ContainerReplace(S* container, uint32 cutOffset, uint32 cutLength, const UnitOf<S>* data,
                          uint32 length) {
  // This offset means the end of the text, and cutLength is then ignored. Other offsets beyond the
  // end are clamped by ReplaceRange.
  if (cutOffset == KEL_STRING_MEASURE)
    Append(*container, data, length);
  else
    ReplaceRange(*container, cutOffset, cutLength, data, length);
  return KEL_OK;
}

template <class S>
qvresult ContainerCopy(S* destination, const S* source) {
  Assign(*destination, *source);
  return KEL_OK;
}

// One of the conversion exports, chosen by encoding; their failures pass through.
template <class From, class To>
using ContainerConversion = qvresult(__cdecl*)(const From* source, To* destination);

// The caller supplies the three conversions because they differ with the direction. An unknown
// encoding returns without touching the destination.
template <class From, class To>
qvresult ContainerConvert(const From* source, int32 encoding, To* destination,
                          ContainerConversion<From, To> ascii, ContainerConversion<From, To> utf8,
                          ContainerConversion<From, To> native) {
  switch (encoding) {
    case KEL_ENCODING_ASCII:
      return ascii(source, destination);
    case KEL_ENCODING_UTF8:
      return utf8(source, destination);
    case KEL_ENCODING_NATIVE:
      return native(source, destination);
    default:
      return KEL_E_NOTIMPL;
  }
}

template <class S>
int32 ContainerEquals(const S* a, const S* b) {
  return Equals(*a, *b) ? 1 : 0;
}

template <class S>
int32 ContainerEqualsPtr(const S* container, const UnitOf<S>* text) {
  return EqualsUnits(*container, text) ? 1 : 0;
}

template <class S>
int32 ContainerCompare(const S* a, const S* b) {
  return Compare(*a, *b);
}

// Returns the capacity after the change, not the length; it is -1 when the text is not writable.
template <class S>
int32 ContainerSetLength(S* container, uint32 length) {
  SetLength(*container, length);
  return Capacity(*container);
}

template <class S>
uint32 ContainerGetLength(const S* container) {
  return container->m_length;
}

template <class S>
const UnitOf<S>* ContainerGetBuffer(const S* container) {
  return container->m_data;
}

template <class S>
int32 ContainerIsEmpty(const S* container) {
  return container->m_length == 0 ? 1 : 0;
}

template <class S>
int32 ContainerIsNull(const S* container) {
  // Yields the flag bit itself, not a normalised 1, so callers should test for nonzero.
  return static_cast<int32>(container->m_flags & KEL_STRING_VOID);
}

template <class S>
void ContainerSetNull(S* container, int32 isVoid) {
  SetVoid(*container, isVoid != 0);
}

template <class S>
void ContainerReserve(S* container, uint32 capacity) {
  // Raising the request to the length keeps a small reserve from cutting the text: a request of 4
  // on 10 units becomes 10.
  if (capacity < container->m_length) capacity = container->m_length;
  if (capacity) SetCapacity(*container, capacity);
}

template <class S>
uint32 ContainerHash(const S* container) {
  return Hash(*container);
}

}  // namespace kelcore
