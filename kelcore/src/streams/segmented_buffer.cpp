/*
 * Keeps segment pointers in a circular array that starts at m_first and holds m_count entries.
 * Appending fills the slot after the last entry and doubles the array when it is full, while
 * deleting works from either end. The segments come from the allocator given to Init, the array
 * itself from KEL_Alloc. A non-zero m_segmentSize marks the buffer as initialised, so Init must
 * succeed before anything can be appended.
 */
#include "streams/segmented_buffer.h"

#include <string.h>

#include "kel/memory.h"

namespace kelcore {

qvresult SegmentedBuffer::Init(uint32 segmentSize, uint32 maxSize, qvIMemory* allocator) {
  if (IsInitialised() || segmentSize == 0) return KEL_E_FAIL;
  if (!allocator) {
    qvresult rv = KEL_GetMemory(&allocator);
    if (KEL_FAILED(rv)) return rv;
  }
  m_segmentSize = segmentSize;
  m_maxSize = maxSize;
  m_allocator = allocator;
  m_capacity = kInitialCapacity;
  return KEL_OK;
}

bool SegmentedBuffer::GrowRing() {
  if (!m_ring) {
    m_ring = static_cast<char**>(KEL_Alloc(m_capacity * sizeof(char*)));
    if (!m_ring) return false;
    memset(m_ring, 0, m_capacity * sizeof(char*));
    return true;
  }
  const uint64 bytes = uint64(m_capacity) * 2 * sizeof(char*);
  if (bytes > 0x7FFFFFFF) return false;
  auto* ring = static_cast<char**>(KEL_Realloc(m_ring, static_cast<uint32>(bytes)));
  if (!ring) return false;
  m_ring = ring;
  // Segments that wrapped around to the front move behind the old end, so
  // they stay in order.
  const uint32 old = m_capacity;
  // With 32 slots, m_first 5 and 32 segments, the 5 in slots 0 to 4 move to 32 to 36. Index 27
  // then maps to slot 32 under the new mask.
  const uint32 wrapped = m_first + m_count > old ? m_first + m_count - old : 0;
  memset(m_ring + old, 0, old * sizeof(char*));
  memcpy(m_ring + old, m_ring, wrapped * sizeof(char*));
  memset(m_ring, 0, wrapped * sizeof(char*));
  m_capacity = old * 2;
  return true;
}

char* SegmentedBuffer::AppendNewSegment() {
  // The limit is tested before the append, so a maximum that is no multiple of the segment size is
  // rounded up to whole segments.
  if (!IsInitialised() || IsFull()) return nullptr;
  if ((!m_ring || m_count == m_capacity) && !GrowRing()) return nullptr;
  char* segment = static_cast<char*>(m_allocator->Alloc(m_segmentSize));
  if (!segment) return nullptr;
  m_ring[Slot(m_count)] = segment;
  ++m_count;
  return segment;
}

bool SegmentedBuffer::DeleteFirstSegment() {
  if (m_count == 0) return true;
  m_allocator->Free(m_ring[m_first]);
  m_ring[m_first] = nullptr;
  --m_count;
  m_first = m_count ? Slot(1) : 0;
  return m_count == 0;
}

bool SegmentedBuffer::DeleteLastSegment() {
  if (m_count == 0) return true;
  const uint32 last = Slot(m_count - 1);
  m_allocator->Free(m_ring[last]);
  m_ring[last] = nullptr;
  --m_count;
  if (m_count == 0) m_first = 0;
  return m_count == 0;
}

bool SegmentedBuffer::ReallocLastSegment(uint32 newSize) {
  if (m_count == 0 || newSize == 0) return false;
  const uint32 last = Slot(m_count - 1);
  char* segment = static_cast<char*>(m_allocator->Realloc(m_ring[last], newSize));
  if (!segment) return false;
  // Stored only on success, because the old pointer stays valid when Realloc fails.
  m_ring[last] = segment;
  return true;
}

// The segments go first, since freeing them needs both the ring and m_allocator.
void SegmentedBuffer::Empty() {
  while (m_count) DeleteFirstSegment();
  KEL_Free(m_ring);
  m_ring = nullptr;
  m_capacity = kInitialCapacity;
  m_first = 0;
  m_segmentSize = 0;
  m_maxSize = 0;
  m_allocator = nullptr;
}

}  // namespace kelcore
