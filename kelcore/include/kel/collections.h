// Collections of framework objects: the serialisable supports array
// ("@core/supports-array;1") and the array of "@core/array;1" with its
// mutable view and optional weak elements. Operations documented as giving
// a truth value return 1 or 0 as their result, not a result code.
#pragma once

#include "kel/enumerator.h"
#include "kel/ibase.h"

#define KEL_SUPPORTS_ARRAY_CONTRACTID "@core/supports-array;1"
#define KEL_ARRAY_CONTRACTID "@core/array;1"

#ifdef __cplusplus
struct qvIObjectInputStream;
struct qvIObjectOutputStream;

// {BDA17D50-0D6B-11D3-9331-00104BA0FD40}
constexpr qvID KEL_SUPPORTS_ARRAY_CID = {0xBDA17D50, 0x0D6B, 0x11D3,
                                         {0x93, 0x31, 0x00, 0x10, 0x4B, 0xA0, 0xFD, 0x40}};
// {35C66FD1-95E9-4E0A-80C5-C3BD2B375481}
constexpr qvID KEL_ARRAY_CID = {0x35C66FD1, 0x95E9, 0x4E0A,
                                {0x80, 0xC5, 0xC3, 0xBD, 0x2B, 0x37, 0x54, 0x81}};

struct qvISerializable : qvIBase {
  KEL_INTERFACE_ID(0x91CCA981, 0xC26D, 0x44A8, 0xBE, 0xBE, 0xD9, 0xED, 0x48, 0x91, 0x50, 0x3A);
  KEL_METHOD Read(qvIObjectInputStream* stream) = 0;
  KEL_METHOD Write(qvIObjectOutputStream* stream) = 0;
};

struct qvICollection : qvISerializable {
  KEL_INTERFACE_ID(0x83B6019C, 0xCBC4, 0x11D2, 0x8C, 0xCA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3);
  KEL_METHOD Count(uint32* out) = 0;
  // The element with a new reference; null when the index is outside.
  KEL_METHOD GetElementAt(uint32 index, qvIBase** out) = 0;
  KEL_METHOD QueryElementAt(uint32 index, const qvID& iid, void** out) = 0;
  KEL_METHOD SetElementAt(uint32 index, qvIBase* element) = 0;
  KEL_METHOD_(int32) AppendElement(qvIBase* element) = 0;  // 1 appended, 0 not
  KEL_METHOD_(int32) RemoveElement(qvIBase* element) = 0;  // the first occurrence
  KEL_METHOD Enumerate(qvIBidirectionalEnumerator** out) = 0;
  KEL_METHOD Clear() = 0;
};

// Called for each element by ForEach; 0 stops the walk.
typedef int32(__cdecl* qvElementFunc)(qvIBase* element, void* closure);

// Element pointers held with a reference each; null elements are allowed.
// Indexes are 0-based; "-1" answers mean "absent".
struct qvISupportsArray : qvICollection {
  KEL_INTERFACE_ID(0x791EAFA0, 0xB9E6, 0x11D1, 0x80, 0x31, 0x00, 0x60, 0x08, 0x15, 0x9B, 0x5A);
  // 1 when both hold the same element pointers in the same order.
  KEL_METHOD_(int32) Equals(qvISupportsArray* other) = 0;
  KEL_METHOD_(qvIBase*) ElementAt(uint32 index) = 0;  // a new reference, or null
  KEL_METHOD_(int32) IndexOf(qvIBase* element) = 0;
  KEL_METHOD_(int32) IndexOfStartingAt(qvIBase* element, uint32 start) = 0;
  KEL_METHOD_(int32) LastIndexOf(qvIBase* element) = 0;
  KEL_METHOD GetIndexOf(qvIBase* element, int32* out) = 0;
  KEL_METHOD GetIndexOfStartingAt(qvIBase* element, uint32 start, int32* out) = 0;
  KEL_METHOD GetLastIndexOf(qvIBase* element, int32* out) = 0;
  KEL_METHOD_(int32) InsertElementAt(qvIBase* element, uint32 index) = 0;
  KEL_METHOD_(int32) ReplaceElementAt(qvIBase* element, uint32 index) = 0;
  KEL_METHOD_(int32) RemoveElementAt(uint32 index) = 0;
  KEL_METHOD_(int32) RemoveLastElement(qvIBase* element) = 0;
  KEL_METHOD RemoveLastElementOrFail(qvIBase* element) = 0;
  KEL_METHOD RemoveElementAtOrFail(uint32 index) = 0;
  KEL_METHOD_(int32) AppendElements(qvICollection* elements) = 0;
  KEL_METHOD Compact() = 0;
  KEL_METHOD_(int32) ForEach(qvElementFunc func, void* closure) = 0;
  KEL_METHOD_(int32) ForEachReverse(qvElementFunc func, void* closure) = 0;
  KEL_METHOD Clone(qvISupportsArray** out) = 0;
  KEL_METHOD_(int32) MoveElement(int32 from, int32 to) = 0;
  KEL_METHOD_(int32) InsertElementsAt(qvICollection* elements, uint32 index) = 0;
  KEL_METHOD_(int32) RemoveElementsAt(uint32 index, uint32 count) = 0;
  KEL_METHOD_(int32) SetCapacity(uint32 capacity) = 0;
  // The first occurrence at or after `start`.
  KEL_METHOD_(int32) RemoveElementStartingAt(qvIBase* element, uint32 start) = 0;
  KEL_METHOD_(int32) GrowBy(uint32 count) = 0;
};

struct qvIArray : qvIBase {
  KEL_INTERFACE_ID(0x114744D9, 0xC369, 0x456E, 0xB5, 0x5A, 0x52, 0xFE, 0x52, 0x88, 0x0D, 0x2D);
  KEL_METHOD GetLength(uint32* out) = 0;
  // 0x8000FFFF for an index outside or a null element.
  KEL_METHOD QueryElementAt(uint32 index, const qvID& iid, void** out) = 0;
  // 0x80004005 when the element is not found at or after `start`.
  KEL_METHOD IndexOf(uint32 start, qvIBase* element, uint32* out) = 0;
  KEL_METHOD Enumerate(qvIEnumerator** out) = 0;
};

// A weak element is stored as the object's qvIWeakRef; asking for one of an
// object that hands out none fails with 0x80004005.
struct qvIMutableArray : qvIArray {
  KEL_INTERFACE_ID(0xAF059DA0, 0xC85B, 0x40EC, 0xAF, 0x07, 0xAE, 0x4B, 0xFD, 0xC1, 0x92, 0xCC);
  KEL_METHOD AppendElement(qvIBase* element, bool weak) = 0;
  KEL_METHOD RemoveElementAt(uint32 index) = 0;
  KEL_METHOD InsertElementAt(qvIBase* element, uint32 index, bool weak) = 0;
  KEL_METHOD ReplaceElementAt(qvIBase* element, uint32 index, bool weak) = 0;
  KEL_METHOD Clear() = 0;
};
#endif
