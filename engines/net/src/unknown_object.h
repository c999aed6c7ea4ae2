// Reference counting and creation for the module's objects, whose
// interfaces derive from IUnknown: the count is atomic, so any thread may
// hold references.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "kelhelpers/errors.h"
#include "kelhelpers/ref_count.h"

namespace net {

// Declares AddRef and Release over a member m_refCount.
#define NET_UNKNOWN_REFCOUNT                                                                       \
 public:                                                                                           \
  STDMETHODIMP_(ULONG) AddRef() override { return KEL::ComObjectAddRef(m_refCount); }             \
  STDMETHODIMP_(ULONG) Release() override {                                                        \
    return KEL::ComObjectRelease(m_refCount, [this] { delete this; });                             \
  }                                                                                                \
                                                                                                   \
 private:                                                                                          \
  int32 m_refCount = 0;

// QueryInterface for IUnknown and one interface I implemented by `self`.
template <class I>
HRESULT QueryOne(I* self, const IID& own, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, own)) return E_NOINTERFACE;
  *out = self;
  self->AddRef();
  return S_OK;
}

// A component constructor: the out pointer tested and cleared, an outer
// object refused, then the new object queried for `iid`.
template <class T>
qvresult __cdecl ConstructObject(qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  try {
    T* object = new T;
    object->AddRef();
    HRESULT rv = object->QueryInterface(reinterpret_cast<const IID&>(iid), out);
    object->Release();
    return rv;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

}  // namespace net
