// Apartment objects: a class T states its interfaces (static Interfaces(),
// see interface_list.h), whether it may be aggregated (static constexpr bool
// kAllowsAggregation) and, when it needs them, FinalConstruct and
// FinalRelease; ComObject<T> or AggregatedObject<T> (aggregation.h) adds the
// IUnknown part (PooledObject<T> in pooled_object.h for objects kept for
// reuse). The reference count is a plain counter: the object is used on the
// thread that made it. Every live object keeps the module locked.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "winkit/com_module.h"
#include "winkit/interface_list.h"

namespace winkit {

class ComObjectRoot {
 public:
  // The last step of creation, run with one reference held; a failure
  // destroys the object and is the creation's result.
  HRESULT FinalConstruct() { return S_OK; }
  // Run once before the object is destroyed, also after a failed FinalConstruct.
  void FinalRelease() {}
  // A pooled object going back to its pool: drop what it holds.
  void Recycle() {}

 protected:
  ComObjectRoot() = default;
  ~ComObjectRoot() = default;
  ComObjectRoot(const ComObjectRoot&) = delete;
  ComObjectRoot& operator=(const ComObjectRoot&) = delete;

  // The object's controlling IUnknown (the outer object when it is
  // aggregated); not AddRef'd.
  IUnknown* ControllingUnknown() const { return m_controllingUnknown; }

 private:
  template <class>
  friend class ComObject;
  template <class>
  friend class AggregatedObject;
  template <class>
  friend class PooledObject;

  IUnknown* m_controllingUnknown = nullptr;
};

// A plain (not aggregated) object of class T.
template <class T>
class ComObject final : public T {
 public:
  ComObject() {
    Module().Lock();
    this->m_controllingUnknown = FirstInterface(static_cast<T*>(this), T::Interfaces());
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFromList(static_cast<T*>(this), T::Interfaces(), iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG count = --m_refCount;
    if (count == 0) delete this;
    return count;
  }

 private:
  ~ComObject() {
    // References taken and dropped during FinalRelease must not delete again.
    m_refCount = 0x40000000;
    this->FinalRelease();
    Module().Unlock();
  }

  ULONG m_refCount = 0;
};

}  // namespace winkit
