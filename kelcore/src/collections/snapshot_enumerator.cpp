/*
 * Walks a private list of AddRef'd pointers with one index, m_position. Append and Clear take no
 * lock, so filling has to end before the object is shared; the cursor and enumerator calls then
 * hold m_monitor while they read or move the index. A position equal to the count means the walk
 * is over: GetNext and Next can leave it there, and Prev steps back from it to the last element.
 */
#include "collections/snapshot_enumerator.h"

#include <cstdlib>
#include <new>

#include "runtime/monitor_hold.h"

namespace kel {

using Hold = MonitorHold;

SnapshotEnumerator* SnapshotEnumerator::Create() {
  SnapshotEnumerator* enumerator = new (std::nothrow) SnapshotEnumerator;
  if (!enumerator) return nullptr;
  // The reference comes before the monitor so that the failure path below can end with Release;
  // the destructor accepts a null monitor.
  enumerator->AddRef();
  enumerator->m_monitor = KEL_MonitorCreate();
  if (!enumerator->m_monitor) {
    enumerator->Release();
    return nullptr;
  }
  return enumerator;
}

SnapshotEnumerator::~SnapshotEnumerator() {
  Clear();
  if (m_monitor) KEL_MonitorDestroy(m_monitor);
}

bool SnapshotEnumerator::Append(qvIBase* element) {
  if (!element) return false;
  if (m_count == m_capacity) {
    const uint32 capacity = m_capacity ? m_capacity * 2 : 16;
    if (capacity > 0x3FFFFFFFu) return false;
    void* grown = realloc(m_elements, capacity * sizeof(qvIBase*));
    // realloc keeps the old block on failure, so m_elements changes only after success and the
    // list stays usable.
    if (!grown) return false;
    m_elements = static_cast<qvIBase**>(grown);
    m_capacity = capacity;
  }
  element->AddRef();
  m_elements[m_count++] = element;
  return true;
}

void SnapshotEnumerator::Clear() {
  for (uint32 i = 0; i < m_count; ++i) m_elements[i]->Release();
  free(m_elements);
  m_elements = nullptr;
  m_count = m_capacity = m_position = 0;
}

qvresult SnapshotEnumerator::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvICursor>(this), Iface<qvIBidirectionalCursor>(this),
                          Iface<qvIEnumerator>(this));
}

qvresult SnapshotEnumerator::First() {
  Hold hold(m_monitor);
  if (m_count == 0) return KEL_E_FAIL;
  m_position = 0;
  return KEL_OK;
}

qvresult SnapshotEnumerator::Next() {
  Hold hold(m_monitor);
  if (m_count == 0 || m_position >= m_count) return KEL_E_FAIL;
  ++m_position;
  // Leaving the last element still moves the index: with 3 elements at position 2 it becomes 3,
  // the call fails and IsDone then answers KEL_OK.
  return m_position < m_count ? KEL_OK : KEL_E_FAIL;
}

qvresult SnapshotEnumerator::CurrentItem(qvIBase** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  Hold hold(m_monitor);
  if (m_count == 0 || m_position >= m_count) return KEL_E_FAIL;
  *out = m_elements[m_position];
  (*out)->AddRef();
  return KEL_OK;
}

qvresult SnapshotEnumerator::IsDone() {
  Hold hold(m_monitor);
  return (m_count == 0 || m_position >= m_count) ? KEL_OK : KEL_S_FALSE;
}

qvresult SnapshotEnumerator::Last() {
  Hold hold(m_monitor);
  if (m_count == 0) return KEL_E_FAIL;
  m_position = m_count - 1;
  return KEL_OK;
}

qvresult SnapshotEnumerator::Prev() {
  Hold hold(m_monitor);
  if (m_position == 0) return KEL_E_FAIL;
  --m_position;
  return KEL_OK;
}

qvresult SnapshotEnumerator::HasMoreElements(bool* out) {
  if (!out) return KEL_E_POINTER;
  Hold hold(m_monitor);
  *out = m_position < m_count;
  return KEL_OK;
}

qvresult SnapshotEnumerator::GetNext(qvIBase** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  Hold hold(m_monitor);
  if (m_position >= m_count) return KEL_E_FAIL;
  *out = m_elements[m_position++];
  (*out)->AddRef();
  return KEL_OK;
}

}  // namespace kel
