// A ring of equal-sized memory segments from one allocator, bounded by a
// maximum total size: the storage of the storage stream and of the pipe.
// Not locked; its owner serialises access.
#pragma once

#include "kel/memory_service.h"
#include "kel/results.h"

namespace kelcore {

class SegmentedBuffer {
 public:
  SegmentedBuffer() = default;
  ~SegmentedBuffer() { Empty(); }
  SegmentedBuffer(const SegmentedBuffer&) = delete;
  SegmentedBuffer& operator=(const SegmentedBuffer&) = delete;

  // 0x80004005 when already initialised; a segment size of 0 is refused.
  qvresult Init(uint32 segmentSize, uint32 maxSize, qvIMemory* allocator);
  bool IsInitialised() const { return m_segmentSize != 0; }

  // A new last segment of the segment size, or null when the maximum size
  // is reached or memory runs out.
  char* AppendNewSegment();
  // Each tells whether the buffer is empty afterwards.
  bool DeleteFirstSegment();
  bool DeleteLastSegment();
  // Resizes the last segment; false (segment unchanged) when that fails.
  bool ReallocLastSegment(uint32 newSize);
  // Frees every segment and returns to the state before Init.
  void Empty();

  uint32 SegmentCount() const { return m_count; }
  char* Segment(uint32 index) const { return m_ring[Slot(index)]; }  // from the first
  uint32 SegmentSize() const { return m_segmentSize; }
  uint32 MaxSize() const { return m_maxSize; }
  // True once the segments in use reach the maximum size.
  bool IsFull() const { return uint64(m_count) * m_segmentSize >= m_maxSize; }

 private:
  uint32 Slot(uint32 index) const { return (m_first + index) & (m_capacity - 1); }
  bool GrowRing();

  static const uint32 kInitialCapacity = 32;
  uint32 m_segmentSize = 0;
  uint32 m_maxSize = 0;
  qvIMemory* m_allocator = nullptr;
  char** m_ring = nullptr;  // made on first use
  uint32 m_capacity = kInitialCapacity;  // always a power of two
  uint32 m_first = 0;
  uint32 m_count = 0;
};

}  // namespace kelcore
