// PointerArray and InterfacePointerArray.
#include "collections/pointer_array.h"

#include <string.h>

#include <algorithm>

#include "kel/memory.h"

namespace kelcore {

namespace {

// Keeps a growable array of pointers in one block, a small header followed by the slots, which may
// start out as storage supplied by the caller. A flag in the capacity word marks heap blocks, and
// only those are reallocated or freed. Insertions make room through GrowBy or EnsureRoom, both
// ending in Reallocate, which may move the block. Changes to single elements call the Adopting and
// Dropping hooks, through which the interface form counts references.
const uint32 kHeaderBytes = 8;

// Growth follows the product target's layout (8-byte header, 4-byte slots)
// so both targets grow through the same capacities.
const uint32 kSlotBytes32 = 4;
// Up to this size growth is exact; with 8 header bytes and 4-byte slots that allows 21 slots.
const uint32 kSmallArrayBytes = 95;
// Serves both as the capacity where doubling ends and as the smallest step after it.
const uint32 kLinearFrom = 1024;

// Gives the smallest power not below n, so 104 becomes 128 and 128 stays. Zero means the result
// does not fit 32 bits.
uint32 NextPowerOfTwo(uint64 n) {
  uint64 power = 1;
  while (power < n) power <<= 1;
  return power > 0xFFFFFFFFu ? 0 : uint32(power);
}

}  // namespace

// Bounds the slots so that header plus slots fit a 32-bit byte count: 0x3FFFFFFD with 4-byte
// pointers, 0x1FFFFFFE with 8-byte ones.
uint32 MaxPointerSlots() {
  const uint64 slots = (uint64(0xFFFFFFFFu) - kHeaderBytes) / sizeof(void*);
  return uint32(std::min<uint64>(slots, 0x7FFFFFFF));
}

PointerArray::PointerArray(Header* supplied, uint32 capacity) : m_header(supplied) {
  m_header->m_capacity = int32(capacity);
  m_header->m_count = 0;
}

PointerArray::~PointerArray() {
  if (IsHeap()) KEL_Free(m_header);
}

void PointerArray::Clear() {
  if (m_header) m_header->m_count = 0;
}

// The capacity must not be below the count. On failure the old block stays in place with its
// elements.
bool PointerArray::Reallocate(uint32 capacity) {
  if (capacity > MaxPointerSlots()) return false;
  const uint32 bytes = kHeaderBytes + capacity * uint32(sizeof(void*));
  Header* header;
  if (IsHeap()) {
    header = static_cast<Header*>(KEL_Realloc(m_header, bytes));
    if (!header) return false;
  } else {
    header = static_cast<Header*>(KEL_Alloc(bytes));
    if (!header) return false;
    // Supplied storage is copied from and left alone; it is not freed here.
    header->m_count = m_header ? m_header->m_count : 0;
    if (header->m_count) memcpy(header->m_slots, m_header->m_slots, header->m_count * sizeof(void*));
  }
  header->m_capacity = int32(capacity) | kHeapFlag;
  m_header = header;
  return true;
}

bool PointerArray::SetCapacity(uint32 capacity) {
  if (capacity == Capacity()) return true;
  // Zero discards the elements without calling Dropping, which is why the interface form clears
  // itself first.
  if (capacity == 0) {
    if (IsHeap()) {
      KEL_Free(m_header);
      m_header = nullptr;
    } else if (m_header) {
      m_header->m_count = 0;
    }
    return true;
  }
  // Never below the count, whoever supplied the header: the elements would
  // not fit.
  if (capacity < Count()) return true;
  return Reallocate(capacity);
}

void PointerArray::Compact() {
  // Supplied storage costs nothing to keep.
  if (IsHeap()) SetCapacity(Count());
}

// Starting from nothing, adding one at a time gives capacities 8, 16, 30, 62 and so on: 24 slots
// would take 104 bytes, rounded to 128, and (128 - 8) / 4 = 30. From 1024 slots up it adds at
// least 1024, so 2046 becomes 3070.
bool PointerArray::GrowBy(uint32 count) {
  if (count < 8) count = 8;
  const uint32 capacity = Capacity();
  uint64 target = uint64(capacity) + count;
  if (target > MaxPointerSlots()) return false;
  const uint64 bytes32 = kHeaderBytes + target * kSlotBytes32;
  if (bytes32 > kSmallArrayBytes) {
    if (capacity < kLinearFrom) {
      const uint32 rounded = NextPowerOfTwo(bytes32);
      if (!rounded) return false;
      target = (rounded - kHeaderBytes) / kSlotBytes32;
    } else {
      target = uint64(capacity) + std::max<uint32>(count, kLinearFrom);
    }
  }
  if (target > MaxPointerSlots()) return false;
  return Reallocate(uint32(target));
}

bool PointerArray::EnsureRoom(uint32 extra) {
  const uint32 count = Count();
  // Subtracting instead of adding keeps a huge extra from wrapping past the test.
  if (extra > MaxPointerSlots() - count) return false;
  const uint32 capacity = Capacity();
  if (count + extra <= capacity) return true;
  const uint32 missing = count + extra - capacity;
  if (GrowBy(missing)) return true;
  // If the generous growth is refused or finds no memory, the exact size is tried.
  return Reallocate(count + extra);
}

int32 PointerArray::IndexOf(const void* element) const {
  const uint32 count = Count();
  for (uint32 i = 0; i < count; ++i) {
    if (m_header->m_slots[i] == element) return int32(i);
  }
  return -1;
}

bool PointerArray::InsertElementAt(uint32 index, void* element) {
  const uint32 count = Count();
  if (index > count) return false;
  if (count == Capacity() && !GrowBy(1)) return false;
  // Fetched after growing, since that may have moved the block.
  void** slots = m_header->m_slots;
  memmove(slots + index + 1, slots + index, (count - index) * sizeof(void*));
  slots[index] = element;
  m_header->m_count = int32(count + 1);
  Adopting(element);
  return true;
}

bool PointerArray::ReplaceElementAt(uint32 index, void* element) {
  const uint32 count = Count();
  if (index >= count) {
    // index + 1 slots must fit, computed without wrapping at 0xFFFFFFFF.
    if (index >= MaxPointerSlots()) return false;
    if (!EnsureRoom(index + 1 - count)) return false;
    // The gap is filled with nulls: writing index 5 of a three-element array clears slots 3 and 4
    // and makes the count 6.
    memset(m_header->m_slots + count, 0, (index - count) * sizeof(void*));
    m_header->m_slots[index] = element;
    m_header->m_count = int32(index + 1);
    Adopting(element);
    return true;
  }
  void* old = m_header->m_slots[index];
  m_header->m_slots[index] = element;
  // The new element is adopted before the old one is dropped, so replacing an element by itself
  // cannot release its last reference.
  Adopting(element);
  Dropping(old);
  return true;
}

bool PointerArray::RemoveElementAt(uint32 index) {
  const uint32 count = Count();
  if (index >= count) return false;
  void** slots = m_header->m_slots;
  void* old = slots[index];
  memmove(slots + index, slots + index + 1, (count - index - 1) * sizeof(void*));
  m_header->m_count = int32(count - 1);
  // Dropped last, so code run by a release finds the array already without the element.
  Dropping(old);
  return true;
}

bool PointerArray::RemoveElement(const void* element) {
  const int32 index = IndexOf(element);
  return index >= 0 && RemoveElementAt(uint32(index));
}

bool PointerArray::RemoveElementsAt(uint32 index, uint32 count) {
  const uint32 total = Count();
  if (index >= total || count > total - index) return false;
  if (count == 0) return true;
  // The removed run is rotated behind the kept elements and dropped once
  // the count no longer covers it.
  void** slots = m_header->m_slots;
  // Removing two at index 1 turns a b c d e into a d e b c; the count becomes 3, then b and c are
  // dropped.
  std::rotate(slots + index, slots + index + count, slots + total);
  m_header->m_count = int32(total - count);
  for (uint32 i = total - count; i < total; ++i) Dropping(slots[i]);
  return true;
}

bool PointerArray::InsertElementsAt(const PointerArray& other, uint32 index) {
  const uint32 count = Count();
  if (index > count) return false;
  const uint32 added = other.Count();
  if (added == 0) return true;
  // From a copy: `other` may be this array, whose slots move below.
  void** copy = static_cast<void**>(KEL_Alloc(added * uint32(sizeof(void*))));
  if (!copy) return false;
  memcpy(copy, other.m_header->m_slots, added * sizeof(void*));
  const bool room = EnsureRoom(added);
  if (room) {
    void** slots = m_header->m_slots;
    memmove(slots + index + added, slots + index, (count - index) * sizeof(void*));
    memcpy(slots + index, copy, added * sizeof(void*));
    m_header->m_count = int32(count + added);
    for (uint32 i = 0; i < added; ++i) Adopting(copy[i]);
  }
  KEL_Free(copy);
  return room;
}

bool PointerArray::ForEach(ElementFunc func, void* closure) const {
  // The count is read afresh each time, so the function may shrink the array during the walk.
  for (uint32 i = 0; i < Count(); ++i) {
    if (!func(m_header->m_slots[i], closure)) return false;
  }
  return true;
}

// Clearing has to happen here: by the time the base destructor runs, the releasing override of
// Dropping is no longer reached.
InterfacePointerArray::~InterfacePointerArray() { Clear(); }

void InterfacePointerArray::Clear() {
  // From the last to the first, each slot leaving the array before its release.
  while (Count() > 0) RemoveElementAt(Count() - 1);
}

bool InterfacePointerArray::SetCapacity(uint32 capacity) {
  if (capacity == 0) Clear();
  return PointerArray::SetCapacity(capacity);
}

qvIBase* InterfacePointerArray::ElementAt(uint32 index) const {
  qvIBase* element = PeekAt(index);
  if (element) element->AddRef();
  return element;
}

void InterfacePointerArray::Adopting(void* element) {
  if (element) static_cast<qvIBase*>(element)->AddRef();
}

void InterfacePointerArray::Dropping(void* element) {
  if (element) static_cast<qvIBase*>(element)->Release();
}

}  // namespace kelcore
