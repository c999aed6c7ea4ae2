// An enumerator over a fixed list of objects taken when it was made. It
// answers qvIEnumerator and the two cursor views, which share one position.
#pragma once

#include "kel/cursor.h"
#include "kel/enumerator.h"
#include "runtime/object_support.h"

namespace kel {

class SnapshotEnumerator final : public qvIBidirectionalCursor, public qvIEnumerator {
  KEL_DECL_ATOMIC_REFCOUNT(SnapshotEnumerator)

 public:
  // An empty enumerator with one reference; null when out of memory.
  static SnapshotEnumerator* Create();

  // Filling, before the enumerator is handed out. Append takes a new reference.
  bool Append(qvIBase* element);
  void Clear();

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;

  // qvICursor, qvIBidirectionalCursor
  KEL_METHOD First() override;
  KEL_METHOD Next() override;
  KEL_METHOD CurrentItem(qvIBase** out) override;
  KEL_METHOD IsDone() override;
  KEL_METHOD Last() override;
  KEL_METHOD Prev() override;
  // qvIEnumerator
  KEL_METHOD HasMoreElements(bool* out) override;
  KEL_METHOD GetNext(qvIBase** out) override;

 private:
  SnapshotEnumerator() = default;
  ~SnapshotEnumerator();

  KEL_Monitor* m_monitor = nullptr;
  qvIBase** m_elements = nullptr;
  uint32 m_count = 0;
  uint32 m_capacity = 0;
  uint32 m_position = 0;
};

}  // namespace kel
