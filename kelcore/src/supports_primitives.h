// The supports primitives that hold an ID ("@core/supports-id;1") and an
// 8-bit text ("@core/supports-cstring;1"). Their references are counted with
// plain increments: an object belongs to one thread at a time.
#pragma once

#include "kel/supports.h"

namespace kel {

// Component constructors: an outer object is refused with 0x80040110.
qvresult SupportsIDConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult SupportsCStringConstructor(qvIBase* outer, const qvID& iid, void** out);

// New holders of a value, with one reference for the caller.
qvresult NewSupportsID(const qvID* value, qvISupportsID** out);
qvresult NewSupportsCString(const char* text, uint32 length, qvISupportsCString** out);

}  // namespace kel

// Plain reference counting for objects used on one thread at a time.
#define KEL_DECL_PLAIN_REFCOUNT(Class)                    \
 public:                                                  \
  KEL_METHOD_(uint32) AddRef() override { return ++m_refCount; } \
  KEL_METHOD_(uint32) Release() override {                \
    uint32 count = --m_refCount;                          \
    if (count == 0) {                                     \
      m_refCount = 1;                                     \
      delete this;                                        \
    }                                                     \
    return count;                                         \
  }                                                       \
                                                          \
 protected:                                               \
  uint32 m_refCount = 0;                                  \
                                                          \
 private:
