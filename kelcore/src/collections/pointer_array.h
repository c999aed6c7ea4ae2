// PointerArray: a growable array of untyped pointers behind one storage
// header {capacity, count, slots}. The header is a heap block of its own
// (capacity flag kHeapFlag) or storage an enclosing object supplies
// (InlinePointerArray); no header means capacity and count 0.
// InterfacePointerArray holds its elements AddRef'd.
//
// Neither locks; callers serialise access. Growing operations that cannot get
// memory return false and leave the array as it was.
#pragma once

#include "kel/ibase.h"

namespace kelcore {

class PointerArray {
 public:
  // Called for each element by ForEach; false stops the walk.
  typedef bool (*ElementFunc)(void* element, void* closure);

  struct Header {
    int32 m_capacity;  // with kHeapFlag when the header is a heap block
    int32 m_count;
    void* m_slots[1];
  };
  static const int32 kHeapFlag = int32(0x80000000u);

  PointerArray() = default;
  virtual ~PointerArray();
  PointerArray(const PointerArray&) = delete;
  PointerArray& operator=(const PointerArray&) = delete;

  virtual void Clear();
  // Equal capacity, or a capacity above 0 but below the count, changes
  // nothing and succeeds; 0 empties the array and drops a heap header.
  virtual bool SetCapacity(uint32 capacity);
  virtual void Compact();
  // At least 8 more slots; see the .cpp for the growth steps.
  virtual bool GrowBy(uint32 count);

  uint32 Count() const { return m_header ? uint32(m_header->m_count) : 0; }
  uint32 Capacity() const { return m_header ? uint32(m_header->m_capacity & ~kHeapFlag) : 0; }
  void* ElementAt(uint32 index) const { return index < Count() ? m_header->m_slots[index] : nullptr; }
  int32 IndexOf(const void* element) const;  // -1 when absent

  bool InsertElementAt(uint32 index, void* element);  // fails above the count
  bool AppendElement(void* element) { return InsertElementAt(Count(), element); }
  // At or past the count the array grows, the gap is filled with nulls and
  // the count becomes index + 1.
  bool ReplaceElementAt(uint32 index, void* element);
  bool RemoveElementAt(uint32 index);
  bool RemoveElement(const void* element);  // the first occurrence
  bool RemoveElementsAt(uint32 index, uint32 count);
  // Inserts every element of `other` (which may be this array) at `index`.
  bool InsertElementsAt(const PointerArray& other, uint32 index);
  bool AppendElements(const PointerArray& other) { return InsertElementsAt(other, Count()); }
  // Visits the elements in order, re-reading the count at every step, so a
  // function that changes the array never makes the walk leave it.
  bool ForEach(ElementFunc func, void* closure) const;

 protected:
  // An array over storage the enclosing object supplies; `capacity` slots.
  PointerArray(Header* supplied, uint32 capacity);

  // Hooks for owning subclasses: an element stored, or dropped.
  virtual void Adopting(void*) {}
  virtual void Dropping(void*) {}

 private:
  bool IsHeap() const { return m_header && (m_header->m_capacity & kHeapFlag); }
  // Moves the elements into a new heap header of `capacity` slots.
  bool Reallocate(uint32 capacity);
  bool EnsureRoom(uint32 extra);

  Header* m_header = nullptr;
};

// A pointer array whose first N slots live inside the object.
template <uint32 N>
class InlinePointerArray : public PointerArray {
 public:
  InlinePointerArray() : PointerArray(reinterpret_cast<Header*>(&m_storage), N) {}

 private:
  struct Storage {
    int32 m_capacity;
    int32 m_count;
    void* m_slots[N];
  } m_storage;
};

class InterfacePointerArray : public PointerArray {
 public:
  InterfacePointerArray() = default;
  ~InterfacePointerArray() override;

  void Clear() override;
  bool SetCapacity(uint32 capacity) override;

  // The element AddRef'd, or null.
  qvIBase* ElementAt(uint32 index) const;
  qvIBase* PeekAt(uint32 index) const { return static_cast<qvIBase*>(PointerArray::ElementAt(index)); }

 protected:
  void Adopting(void* element) override;
  void Dropping(void* element) override;
};

// The largest capacity whose storage (header and slots) fits 32 bits.
uint32 MaxPointerSlots();

}  // namespace kelcore
