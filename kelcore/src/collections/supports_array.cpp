// SupportsArray storage and element operations.
#include "collections/supports_array.h"

#include <string.h>

#include "kel/memory.h"

namespace kel {

SupportsArray::~SupportsArray() {
  Clear();
  if (m_elements != m_inline) KEL_Free(m_elements);
}

qvIBase* SupportsArray::ElementAt(uint32 index) const {
  if (index >= m_count) return nullptr;
  qvIBase* element = m_elements[index];
  if (element) element->AddRef();
  return element;
}

int32 SupportsArray::IndexOf(qvIBase* element) const {
  for (uint32 i = 0; i < m_count; ++i) {
    if (m_elements[i] == element) return static_cast<int32>(i);
  }
  return -1;
}

// At least 8 more slots; from 16 slots on the capacity is a power of two.
bool SupportsArray::GrowBy(uint32 count) {
  if (count < 8) count = 8;
  uint64 wanted = uint64(m_capacity) + count;
  if (wanted >= 16) {
    uint64 power = 16;
    while (power < wanted) power <<= 1;
    wanted = power;
  }
  if (wanted > 0x3FFFFFFFu) return false;
  auto* block = static_cast<qvIBase**>(KEL_Alloc(static_cast<uint32>(wanted) * sizeof(qvIBase*)));
  if (!block) return false;
  memcpy(block, m_elements, m_count * sizeof(qvIBase*));
  if (m_elements != m_inline) KEL_Free(m_elements);
  m_elements = block;
  m_capacity = static_cast<uint32>(wanted);
  return true;
}

bool SupportsArray::InsertElementAt(qvIBase* element, uint32 index) {
  if (index > m_count) return false;
  if (m_count == m_capacity && !GrowBy(1)) return false;
  memmove(m_elements + index + 1, m_elements + index, (m_count - index) * sizeof(qvIBase*));
  m_elements[index] = element;
  if (element) element->AddRef();
  ++m_count;
  return true;
}

bool SupportsArray::RemoveElementAt(uint32 index) {
  if (index >= m_count) return false;
  qvIBase* element = m_elements[index];
  --m_count;
  memmove(m_elements + index, m_elements + index + 1, (m_count - index) * sizeof(qvIBase*));
  if (element) element->Release();
  return true;
}

bool SupportsArray::RemoveElement(qvIBase* element) {
  int32 index = IndexOf(element);
  return index >= 0 && RemoveElementAt(static_cast<uint32>(index));
}

void SupportsArray::Clear() {
  while (m_count > 0) {
    --m_count;
    qvIBase* element = m_elements[m_count];
    m_elements[m_count] = nullptr;
    if (element) element->Release();
  }
}

}  // namespace kel
