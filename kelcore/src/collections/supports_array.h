// SupportsArray: a growable array of interface pointers, held AddRef'd (null
// elements allowed), with 8 inline slots before it needs a heap block. Its
// reference count is atomic so it can be shared between threads; the array
// itself takes no lock, callers serialise access.
#pragma once

#include "kel/ibase.h"
#include "runtime/object_support.h"

namespace kel {

class SupportsArray final : public qvIBase {
  KEL_DECL_ATOMIC_REFCOUNT(SupportsArray)

 public:
  SupportsArray() = default;
  SupportsArray(const SupportsArray&) = delete;
  SupportsArray& operator=(const SupportsArray&) = delete;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIBase>(this));
  }

  uint32 Count() const { return m_count; }
  // The element AddRef'd, or null when the index is outside.
  qvIBase* ElementAt(uint32 index) const;
  int32 IndexOf(qvIBase* element) const;  // -1 when absent
  bool InsertElementAt(qvIBase* element, uint32 index);  // fails above the count
  bool AppendElement(qvIBase* element) { return InsertElementAt(element, m_count); }
  bool RemoveElementAt(uint32 index);
  bool RemoveElement(qvIBase* element);  // the first occurrence
  void Clear();

 private:
  ~SupportsArray();
  bool GrowBy(uint32 count);

  static const uint32 kInlineSlots = 8;
  qvIBase** m_elements = m_inline;
  uint32 m_capacity = kInlineSlots;
  uint32 m_count = 0;
  qvIBase* m_inline[kInlineSlots] = {};
};

}  // namespace kel
