// Reference count for objects that belong to one thread: a plain counter.
// Same contract as KEL_DECL_ATOMIC_REFCOUNT in object_support.h.
#pragma once

#include "kel/ibase.h"

// The count starts at 0, so whoever creates the object must AddRef it before handing it out.
// Setting it back to 1 before the delete lets an AddRef and Release pair inside the destructor go
// 1, 2, 1 without reaching zero again. The result is returned from a local because the member is
// gone after the delete. Members written after the macro are private.
#define KEL_DECL_PLAIN_REFCOUNT(Class)                                \
 public:                                                              \
  KEL_METHOD_(uint32) AddRef() override { return ++m_refCount; }      \
  KEL_METHOD_(uint32) Release() override {                            \
    uint32 count = --m_refCount;                                      \
    if (count == 0) {                                                 \
      m_refCount = 1;                                                 \
      delete this;                                                    \
    }                                                                 \
    return count;                                                     \
  }                                                                   \
                                                                      \
 protected:                                                           \
  uint32 m_refCount = 0;                                              \
                                                                      \
 private:
