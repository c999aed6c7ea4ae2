// Reference counting and QueryInterface for kelcore's own objects.
//
//   class qvFoo final : public qvIFoo, public qvIBar {
//     KEL_DECL_ATOMIC_REFCOUNT(qvFoo)
//     KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
//       return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIFoo>(this), kelcore::Iface<qvIBar>(this));
//     }
//   };
//
// The first listed interface also answers for qvIBase.
#pragma once

#include "kel/ibase.h"
#include "kel/interface_list.h"
#include "kel/results.h"
#include "kel/runtime.h"

namespace kelcore {

template <class T, class... Entries>
qvresult QueryInterfaceOf(T*, const qvID& iid, void** out, Entries... entries) {
  return QueryInterfaceIn({entries...}, iid, out);
}

}  // namespace kelcore

// Atomic count for objects any thread may hold. The count is set to 1 before
// the deleting destructor runs, so a Release from inside it cannot re-enter.
#define KEL_DECL_ATOMIC_REFCOUNT(Class)                          \
 public:                                                         \
  KEL_METHOD_(uint32) AddRef() override {                        \
    return static_cast<uint32>(KEL_AtomicIncrement(&m_refCount)); \
  }                                                              \
  KEL_METHOD_(uint32) Release() override {                       \
    int32 count = KEL_AtomicDecrement(&m_refCount);              \
    if (count == 0) {                                            \
      m_refCount = 1;                                            \
      delete this;                                               \
    }                                                            \
    return static_cast<uint32>(count);                           \
  }                                                              \
                                                                 \
 protected:                                                      \
  int32 m_refCount = 0;                                          \
                                                                 \
 private:
