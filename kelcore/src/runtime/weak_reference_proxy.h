// The one qvIWeakRef proxy of an object. The object keeps a pointer to its
// proxy (the cell) and its reference count; the proxy keeps a plain pointer
// to the object. Whichever goes first unhooks the other: the object calls
// Detach from its last Release, before it is destroyed.
#pragma once

#include "kel/weak_reference.h"
#include "runtime/object_support.h"

namespace kelcore {

class WeakReferenceProxy final : public qvIWeakRef {
 public:
  // The object's proxy with a new reference, made on first use.
  static qvresult Get(WeakReferenceProxy** cell, qvIBase* referent, int32* referentCount,
                      qvIWeakRef** out);
  // Called by the object once its count has reached zero.
  static void Detach(WeakReferenceProxy** cell);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override;
  KEL_METHOD_(uint32) Release() override;
  KEL_METHOD QueryReferent(const qvID& iid, void** out) override;

 private:
  WeakReferenceProxy(WeakReferenceProxy** cell, qvIBase* referent, int32* referentCount)
      : m_cell(cell), m_referent(referent), m_referentCount(referentCount) {}
  ~WeakReferenceProxy() = default;

  int32 m_refCount = 0;
  WeakReferenceProxy** m_cell;
  qvIBase* m_referent;
  int32* m_referentCount;
};

}  // namespace kelcore
