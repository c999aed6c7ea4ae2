// An object of class T built inside an outer object: its IUnknown is a
// separate inner object that the outer object holds and that alone counts
// the object's references; every other interface of it hands QueryInterface,
// AddRef and Release to the outer object.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <new>

#include "winkit/com_boundary.h"
#include "winkit/com_object.h"

namespace winkit {

template <class T>
class AggregatedObject final : public T {
 public:
  // Builds the object inside `outer` (not null) and gives its inner IUnknown.
  static HRESULT Create(IUnknown* outer, IUnknown** inner) {
    *inner = nullptr;
    AggregatedObject* object = new (std::nothrow) AggregatedObject(outer);
    if (!object) return E_OUTOFMEMORY;
    IUnknown* unknown = &object->m_inner;
    unknown->AddRef();
    HRESULT hr;
    try {
      hr = object->FinalConstruct();
    } catch (...) {
      hr = ResultOfCurrentException();
    }
    if (SUCCEEDED(hr)) {
      unknown->AddRef();
      *inner = unknown;
    }
    unknown->Release();
    return hr;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    return this->m_controllingUnknown->QueryInterface(iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return this->m_controllingUnknown->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return this->m_controllingUnknown->Release(); }

 private:
  class Inner final : public IUnknown {
   public:
    explicit Inner(AggregatedObject* owner) : m_owner(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      if (IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
      }
      return QueryInterfaceFromList(static_cast<T*>(m_owner), T::Interfaces(), iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
    STDMETHODIMP_(ULONG) Release() override {
      ULONG count = --m_refCount;
      if (count == 0) delete m_owner;
      return count;
    }

   private:
    friend class AggregatedObject;
    AggregatedObject* m_owner;
    ULONG m_refCount = 0;
  };

  explicit AggregatedObject(IUnknown* outer) : m_inner(this) {
    Module().Lock();
    this->m_controllingUnknown = outer;
  }
  ~AggregatedObject() {
    m_inner.m_refCount = 0x40000000;
    this->FinalRelease();
    Module().Unlock();
  }

  Inner m_inner;
};

}  // namespace winkit
