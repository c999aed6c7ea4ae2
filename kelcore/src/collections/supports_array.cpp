// SupportsArray: storage, element operations and the component's constructor.
#include "collections/supports_array.h"

#include <string.h>

#include <new>

#include "collections/list_enumerator.h"
#include "components/generic_constructor.h"
#include "kel/memory.h"

namespace kelcore {

namespace {

// Largest slot count whose byte size fits a uint32, the type of the size passed to KEL_Alloc. With
// four-byte pointers that is 0xFFFFFFFF / 4 = 0x3FFFFFFF.
const uint32 kMaxSlots = 0xFFFFFFFFu / sizeof(qvIBase*);

void ReleaseAll(qvIBase** elements, uint32 count) {
  for (uint32 i = 0; i < count; ++i) {
    if (elements[i]) elements[i]->Release();
  }
}

// The elements of `collection` with a reference each, in a KEL_Alloc block;
// taken before anything changes, so a collection may be added to itself.
qvresult TakeSnapshot(qvICollection* collection, qvIBase*** out, uint32* count) {
  *out = nullptr;
  *count = 0;
  uint32 n = 0;
  qvresult rv = collection->Count(&n);
  if (KEL_FAILED(rv)) return rv;
  if (n == 0) return KEL_OK;
  if (n > kMaxSlots) return KEL_E_OUTOFMEMORY;
  auto* elements = static_cast<qvIBase**>(KEL_Alloc(n * uint32(sizeof(qvIBase*))));
  if (!elements) return KEL_E_OUTOFMEMORY;
  for (uint32 i = 0; i < n; ++i) {
    // Nulled first because the failure path runs ReleaseAll over i + 1 slots, including the one
    // whose call has just failed.
    elements[i] = nullptr;
    rv = collection->GetElementAt(i, &elements[i]);
    if (KEL_FAILED(rv)) {
      ReleaseAll(elements, i + 1);
      KEL_Free(elements);
      return rv;
    }
  }
  *out = elements;
  *count = n;
  return KEL_OK;
}

}  // namespace

SupportsArray::~SupportsArray() {
  Clear();
  // The inline slots are part of the object itself and must not reach KEL_Free.
  if (m_elements != m_inline) KEL_Free(m_elements);
}

qvresult SupportsArray::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvISupportsArray>(this), Iface<qvICollection>(this),
                          Iface<qvISerializable>(this));
}

// The capacity must hold m_count elements, since the copy below does not check it; SetCapacity,
// GrowBy and Compact see to that. On failure nothing has changed. References move with the
// pointers, so no counts are touched.
bool SupportsArray::MoveTo(uint32 capacity) {
  qvIBase** block = m_inline;
  if (capacity > kInlineSlots) {
    if (capacity > kMaxSlots) return false;
    block = static_cast<qvIBase**>(KEL_Alloc(capacity * uint32(sizeof(qvIBase*))));
    if (!block) return false;
  } else {
    capacity = kInlineSlots;
  }
  // Equal only when the elements are inline and stay inline; copying and freeing are then skipped.
  if (block != m_elements) {
    memmove(block, m_elements, m_count * sizeof(qvIBase*));
    if (m_elements != m_inline) KEL_Free(m_elements);
  }
  m_elements = block;
  m_capacity = capacity;
  return true;
}

// The growth is at least 8 slots and the total is rounded up to a power of two. From capacity 8,
// GrowBy(1) wants 16 and gets 16; from 16 it wants 24 and gets 32. The 64-bit sum cannot wrap, so
// the limit check sees the true size.
int32 SupportsArray::GrowBy(uint32 count) {
  if (count < 8) count = 8;
  uint64 wanted = uint64(m_capacity) + count;
  if (wanted >= 16) {
    uint64 power = 16;
    while (power < wanted) power <<= 1;
    wanted = power;
  }
  if (wanted > kMaxSlots) return 0;
  return MoveTo(uint32(wanted)) ? 1 : 0;
}

int32 SupportsArray::SetCapacity(uint32 capacity) {
  // A capacity below the count also reports success, though nothing is cut off.
  if (capacity == m_capacity || capacity < m_count) return 1;
  return MoveTo(capacity) ? 1 : 0;
}

qvresult SupportsArray::Compact() {
  // With 5 elements in 16 slots the array returns to the inline slots; with 12 it gets a block of
  // exactly 12. If that block cannot be had, the larger one stays in use and the call still
  // succeeds.
  if (m_capacity != m_count && m_capacity > kInlineSlots) MoveTo(m_count);
  return KEL_OK;
}

qvresult SupportsArray::Count(uint32* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_count;
  return KEL_OK;
}

// An index past the end is not an error here: the caller gets null with KEL_OK, the same answer as
// for a stored null element.
qvresult SupportsArray::GetElementAt(uint32 index, qvIBase** out) {
  if (!out) return KEL_E_POINTER;
  *out = ElementAt(index);
  return KEL_OK;
}

qvresult SupportsArray::QueryElementAt(uint32 index, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (index >= m_count || !m_elements[index]) return KEL_E_FAIL;
  return m_elements[index]->QueryInterface(iid, out);
}

qvresult SupportsArray::SetElementAt(uint32 index, qvIBase* element) {
  return ReplaceElementAt(element, index) ? KEL_OK : KEL_E_FAIL;
}

int32 SupportsArray::AppendElement(qvIBase* element) { return InsertElementAt(element, m_count); }

int32 SupportsArray::RemoveElement(qvIBase* element) { return RemoveElementStartingAt(element, 0); }

qvresult SupportsArray::Enumerate(qvIBidirectionalEnumerator** out) {
  return NewListEnumerator(this, out);
}

// Capacity and storage stay as they are, so refilling needs no new block. The count is read again
// on each turn, so the loop also drops elements that a Release adds.
qvresult SupportsArray::Clear() {
  // From the last to the first, each slot emptied before its release.
  while (m_count > 0) {
    --m_count;
    qvIBase* element = m_elements[m_count];
    m_elements[m_count] = nullptr;
    if (element) element->Release();
  }
  return KEL_OK;
}

int32 SupportsArray::Equals(qvISupportsArray* other) {
  if (!other) return 0;
  uint32 count = 0;
  if (KEL_FAILED(other->Count(&count)) || count != m_count) return 0;
  for (uint32 i = 0; i < m_count; ++i) {
    qvIBase* theirs = other->ElementAt(i);
    // ElementAt handed over a reference; it is dropped before the comparison, which needs only the
    // address, so the early return leaks nothing.
    if (theirs) theirs->Release();
    if (theirs != m_elements[i]) return 0;
  }
  return 1;
}

qvIBase* SupportsArray::ElementAt(uint32 index) {
  if (index >= m_count) return nullptr;
  qvIBase* element = m_elements[index];
  if (element) element->AddRef();
  return element;
}

int32 SupportsArray::IndexOf(qvIBase* element) { return IndexOfStartingAt(element, 0); }

// Compares addresses, without asking either object for its identity. A null argument finds the
// first null element, and a start at or past the count gives -1.
int32 SupportsArray::IndexOfStartingAt(qvIBase* element, uint32 start) {
  for (uint32 i = start; i < m_count; ++i) {
    if (m_elements[i] == element) return int32(i);
  }
  return -1;
}

int32 SupportsArray::LastIndexOf(qvIBase* element) {
  for (uint32 i = m_count; i > 0; --i) {
    if (m_elements[i - 1] == element) return int32(i - 1);
  }
  return -1;
}

// Absence is no failure: the result is KEL_OK with -1 in *out.
qvresult SupportsArray::GetIndexOf(qvIBase* element, int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = IndexOf(element);
  return KEL_OK;
}

qvresult SupportsArray::GetIndexOfStartingAt(qvIBase* element, uint32 start, int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = IndexOfStartingAt(element, start);
  return KEL_OK;
}

qvresult SupportsArray::GetLastIndexOf(qvIBase* element, int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = LastIndexOf(element);
  return KEL_OK;
}

int32 SupportsArray::InsertElementAt(qvIBase* element, uint32 index) {
  if (index > m_count) return 0;
  if (m_count == m_capacity && !GrowBy(1)) return 0;
  // An index equal to the count moves nothing and appends. Inserting at 1 in {A, B, C} moves B and
  // C up one slot.
  memmove(m_elements + index + 1, m_elements + index, (m_count - index) * sizeof(qvIBase*));
  m_elements[index] = element;
  if (element) element->AddRef();
  ++m_count;
  return 1;
}

int32 SupportsArray::ReplaceElementAt(qvIBase* element, uint32 index) {
  if (index >= m_count) return 0;
  // AddRef comes before the old element's Release, so replacing an element by itself cannot
  // destroy it when the array holds its last reference.
  if (element) element->AddRef();
  qvIBase* old = m_elements[index];
  m_elements[index] = element;
  if (old) old->Release();
  return 1;
}

int32 SupportsArray::RemoveElementAt(uint32 index) { return RemoveElementsAt(index, 1); }

int32 SupportsArray::RemoveElementsAt(uint32 index, uint32 count) {
  // Written as a subtraction because index + count could wrap; the first test keeps m_count -
  // index above 0.
  if (index >= m_count || count > m_count - index) return 0;
  if (count == 0) return 1;
  // The removed run leaves the array before its elements are released.
  qvIBase* single = nullptr;
  // Removing one element uses this local slot, so it needs no memory and cannot fail for lack of
  // it.
  qvIBase** removed = &single;
  if (count > 1) {
    removed = static_cast<qvIBase**>(KEL_Alloc(count * uint32(sizeof(qvIBase*))));
    if (!removed) return 0;
  }
  // The references pass to the removed run. Releases happen last, when count and slots already
  // agree, so an element's destructor may call back into this array.
  memcpy(removed, m_elements + index, count * sizeof(qvIBase*));
  memmove(m_elements + index, m_elements + index + count, (m_count - index - count) * sizeof(qvIBase*));
  m_count -= count;
  memset(m_elements + m_count, 0, count * sizeof(qvIBase*));
  ReleaseAll(removed, count);
  if (removed != &single) KEL_Free(removed);
  return 1;
}

int32 SupportsArray::RemoveElementStartingAt(qvIBase* element, uint32 start) {
  const int32 index = IndexOfStartingAt(element, start);
  return index >= 0 ? RemoveElementsAt(uint32(index), 1) : 0;
}

int32 SupportsArray::RemoveLastElement(qvIBase* element) {
  const int32 index = LastIndexOf(element);
  return index >= 0 ? RemoveElementsAt(uint32(index), 1) : 0;
}

qvresult SupportsArray::RemoveLastElementOrFail(qvIBase* element) {
  return RemoveLastElement(element) ? KEL_OK : KEL_E_FAIL;
}

qvresult SupportsArray::RemoveElementAtOrFail(uint32 index) {
  return RemoveElementAt(index) ? KEL_OK : KEL_E_FAIL;
}

int32 SupportsArray::AppendElements(qvICollection* elements) {
  return InsertElementsAt(elements, m_count);
}

// Adds all elements or none. The snapshot already holds a reference for each, and these pass into
// the array without another AddRef.
int32 SupportsArray::InsertElementsAt(qvICollection* elements, uint32 index) {
  if (!elements || index > m_count) return 0;
  qvIBase** added = nullptr;
  uint32 count = 0;
  if (KEL_FAILED(TakeSnapshot(elements, &added, &count))) return 0;
  // An empty snapshot has no block to free.
  if (count == 0) return 1;
  bool room = count <= kMaxSlots - m_count;
  // Only the shortfall is asked for: with 6 elements in 8 slots, adding 5 calls GrowBy(3), which
  // yields 16.
  if (room && m_count + count > m_capacity) room = GrowBy(m_count + count - m_capacity) != 0;
  if (!room) {
    ReleaseAll(added, count);
    KEL_Free(added);
    return 0;
  }
  memmove(m_elements + index + count, m_elements + index, (m_count - index) * sizeof(qvIBase*));
  memcpy(m_elements + index, added, count * sizeof(qvIBase*));  // the snapshot's references
  m_count += count;
  KEL_Free(added);
  return 1;
}

// Elements are passed without an extra reference. The count is read again at each step; if the
// function removes the current element, the next one slides into its place and is not visited.
int32 SupportsArray::ForEach(qvElementFunc func, void* closure) {
  if (!func) return 0;
  for (uint32 i = 0; i < m_count; ++i) {
    if (!func(m_elements[i], closure)) return 0;
  }
  return 1;
}

int32 SupportsArray::ForEachReverse(qvElementFunc func, void* closure) {
  if (!func) return 0;
  for (uint32 i = m_count; i > 0; --i) {
    if (i > m_count) i = m_count;  // the function removed elements
    // The function may have emptied the array; without this test i - 1 would wrap.
    if (i == 0) break;
    if (!func(m_elements[i - 1], closure)) return 0;
  }
  return 1;
}

qvresult SupportsArray::Clone(qvISupportsArray** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  auto* copy = new (std::nothrow) SupportsArray;
  if (!copy) return KEL_E_OUTOFMEMORY;
  copy->AddRef();
  // Sized up front, so the appends below never need to grow and their results can go unchecked; up
  // to 8 elements fit the inline slots. The copy shares the elements, each with a new reference.
  if (m_count > kInlineSlots && !copy->SetCapacity(m_count)) {
    copy->Release();
    return KEL_E_OUTOFMEMORY;
  }
  for (uint32 i = 0; i < m_count; ++i) copy->AppendElement(m_elements[i]);
  *out = copy;
  return KEL_OK;
}

// `to` is the element's final index. In {A, B, C, D}, moving 1 to 3 gives {A, C, D, B}, and moving
// 3 to 1 gives {A, D, B, C}. The pointers only change places, so reference counts stay the same.
int32 SupportsArray::MoveElement(int32 from, int32 to) {
  if (from == to) return 1;
  if (from < 0 || to < 0 || uint32(from) >= m_count || uint32(to) >= m_count) return 0;
  qvIBase* element = m_elements[from];
  if (from < to) {
    memmove(m_elements + from, m_elements + from + 1, (to - from) * sizeof(qvIBase*));
  } else {
    memmove(m_elements + to + 1, m_elements + to, (from - to) * sizeof(qvIBase*));
  }
  m_elements[to] = element;
  return 1;
}

qvresult NewSupportsArray(qvISupportsArray** out) {
  if (!out) return KEL_E_POINTER;
  auto* array = new (std::nothrow) SupportsArray;
  *out = array;
  if (!array) return KEL_E_OUTOFMEMORY;
  array->AddRef();
  return KEL_OK;
}

qvresult __cdecl SupportsArrayConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsArray>(outer, iid, out);
}

}  // namespace kelcore
