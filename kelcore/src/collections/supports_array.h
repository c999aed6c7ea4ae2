// SupportsArray ("@core/supports-array;1"): interface pointers held AddRef'd
// (null elements allowed), with 8 inline slots before it needs a heap block.
// Its reference count is atomic so it can be shared between threads; the
// array itself takes no lock, callers serialise access.
#pragma once

#include "kel/collections.h"
#include "runtime/object_support.h"

namespace kelcore {

class SupportsArray final : public qvISupportsArray {
  KEL_DECL_ATOMIC_REFCOUNT(SupportsArray)

 public:
  static const uint32 kInlineSlots = 8;

  SupportsArray() = default;
  SupportsArray(const SupportsArray&) = delete;
  SupportsArray& operator=(const SupportsArray&) = delete;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;

  // qvISerializable
  KEL_METHOD Read(qvIObjectInputStream* stream) override;
  KEL_METHOD Write(qvIObjectOutputStream* stream) override;
  // qvICollection
  KEL_METHOD Count(uint32* out) override;
  KEL_METHOD GetElementAt(uint32 index, qvIBase** out) override;
  KEL_METHOD QueryElementAt(uint32 index, const qvID& iid, void** out) override;
  KEL_METHOD SetElementAt(uint32 index, qvIBase* element) override;
  KEL_METHOD_(int32) AppendElement(qvIBase* element) override;
  KEL_METHOD_(int32) RemoveElement(qvIBase* element) override;
  KEL_METHOD Enumerate(qvIBidirectionalEnumerator** out) override;
  KEL_METHOD Clear() override;
  // qvISupportsArray
  KEL_METHOD_(int32) Equals(qvISupportsArray* other) override;
  KEL_METHOD_(qvIBase*) ElementAt(uint32 index) override;
  KEL_METHOD_(int32) IndexOf(qvIBase* element) override;
  KEL_METHOD_(int32) IndexOfStartingAt(qvIBase* element, uint32 start) override;
  KEL_METHOD_(int32) LastIndexOf(qvIBase* element) override;
  KEL_METHOD GetIndexOf(qvIBase* element, int32* out) override;
  KEL_METHOD GetIndexOfStartingAt(qvIBase* element, uint32 start, int32* out) override;
  KEL_METHOD GetLastIndexOf(qvIBase* element, int32* out) override;
  KEL_METHOD_(int32) InsertElementAt(qvIBase* element, uint32 index) override;
  KEL_METHOD_(int32) ReplaceElementAt(qvIBase* element, uint32 index) override;
  KEL_METHOD_(int32) RemoveElementAt(uint32 index) override;
  KEL_METHOD_(int32) RemoveLastElement(qvIBase* element) override;
  KEL_METHOD RemoveLastElementOrFail(qvIBase* element) override;
  KEL_METHOD RemoveElementAtOrFail(uint32 index) override;
  KEL_METHOD_(int32) AppendElements(qvICollection* elements) override;
  KEL_METHOD Compact() override;
  KEL_METHOD_(int32) ForEach(qvElementFunc func, void* closure) override;
  KEL_METHOD_(int32) ForEachReverse(qvElementFunc func, void* closure) override;
  KEL_METHOD Clone(qvISupportsArray** out) override;
  KEL_METHOD_(int32) MoveElement(int32 from, int32 to) override;
  KEL_METHOD_(int32) InsertElementsAt(qvICollection* elements, uint32 index) override;
  KEL_METHOD_(int32) RemoveElementsAt(uint32 index, uint32 count) override;
  KEL_METHOD_(int32) SetCapacity(uint32 capacity) override;
  KEL_METHOD_(int32) RemoveElementStartingAt(qvIBase* element, uint32 start) override;
  KEL_METHOD_(int32) GrowBy(uint32 count) override;

  // For the enumerators and the tests.
  uint32 Length() const { return m_count; }
  uint32 Capacity() const { return m_capacity; }
  bool UsesInlineStorage() const { return m_elements == m_inline; }

 private:
  ~SupportsArray();
  // Moves the elements to storage of `capacity` slots (the inline slots up
  // to 8); false when no block can be had.
  bool MoveTo(uint32 capacity);

  qvIBase** m_elements = m_inline;
  uint32 m_capacity = kInlineSlots;
  uint32 m_count = 0;
  qvIBase* m_inline[kInlineSlots] = {};
};

// A new empty array with one reference for the caller; 0x8007000E.
qvresult NewSupportsArray(qvISupportsArray** out);

// Component constructor: an outer object is refused with 0x80040110.
qvresult __cdecl SupportsArrayConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
