// SupportsArray's serialised form: the 32-bit capacity, the 32-bit count,
// then each element as a strong object.
#include "collections/supports_array.h"
#include "kel/binary_streams.h"

namespace kelcore {

qvresult SupportsArray::Read(qvIObjectInputStream* stream) {
  if (!stream) return KEL_E_POINTER;
  // The old elements go first, whatever the stream holds.
  Clear();
  uint32 capacity = 0;
  qvresult rv = stream->Read32(&capacity);
  if (KEL_FAILED(rv)) return rv;
  // A capacity whose storage does not fit 32 bits cannot be honest; one that
  // fits is still only a request the heap may refuse.
  if (capacity > 0xFFFFFFFFu / sizeof(qvIBase*)) return KEL_E_FAIL;
  if (capacity <= kInlineSlots) {
    MoveTo(kInlineSlots);
  } else if (capacity > m_capacity && !MoveTo(capacity)) {
    return KEL_E_OUTOFMEMORY;
  }

  uint32 count = 0;
  rv = stream->Read32(&count);
  if (KEL_FAILED(rv)) return rv;
  if (count > m_capacity) count = m_capacity;
  for (uint32 i = 0; i < count; ++i) {
    qvIBase* element = nullptr;
    rv = stream->ReadObject(true, &element);
    if (KEL_FAILED(rv)) {
      Clear();  // all or nothing
      return rv;
    }
    m_elements[m_count++] = element;  // the stream's reference
  }
  return KEL_OK;
}

qvresult SupportsArray::Write(qvIObjectOutputStream* stream) {
  if (!stream) return KEL_E_POINTER;
  qvresult rv = stream->Write32(m_capacity);
  if (KEL_SUCCEEDED(rv)) rv = stream->Write32(m_count);
  for (uint32 i = 0; KEL_SUCCEEDED(rv) && i < m_count; ++i) rv = stream->WriteObject(m_elements[i], true);
  return KEL_FAILED(rv) ? rv : KEL_OK;
}

}  // namespace kelcore
