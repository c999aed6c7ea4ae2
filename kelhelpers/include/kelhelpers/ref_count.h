// The AddRef and Release bodies of every component class. The count is a
// 32-bit member placed after the interface pointers and changed only
// atomically, so any thread may add and drop references.
//
//   class Thing final : public IThing {
//     KEL_COMPONENT_REFCOUNT(Thing)
//     ...
//   };
#pragma once

#include "kelhelpers/errors.h"
#include "kelhelpers/boundary.h"

namespace KEL {

inline uint32 ComObjectAddRef(int32& count) { return static_cast<uint32>(KEL_AtomicIncrement(&count)); }

// At zero the count is set to 1 before `destroy` deletes the object, so a
// destructor that adds and drops a reference to itself cannot delete it
// twice. An exception from the destructor is translated and dropped.
template <class Destroy>
uint32 ComObjectRelease(int32& count, Destroy&& destroy) {
  int32 left = KEL_AtomicDecrement(&count);
  if (left != 0) return static_cast<uint32>(left);
  count = 1;
  try {
    destroy();
  } catch (...) {
    ReportException("kelhelpers", "destroying a component object");
  }
  return 0;
}

}  // namespace KEL

// Declares AddRef and Release over a member m_refCount; the destructor of the
// class should not be public.
#define KEL_COMPONENT_REFCOUNT(Class)                                                   \
 public:                                                                                \
  KEL_METHOD_(uint32) AddRef() override { return KEL::ComObjectAddRef(m_refCount); }    \
  KEL_METHOD_(uint32) Release() override {                                              \
    return KEL::ComObjectRelease(m_refCount, [this] { delete this; });                  \
  }                                                                                     \
                                                                                        \
 private:                                                                               \
  int32 m_refCount = 0;
