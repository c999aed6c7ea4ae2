// The IDispatch part of a dual interface I, served from the module's type
// library: the type information of I is loaded once on first use and kept
// until the module unloads. Calls by DISPID go through I's vtable, so an
// aggregated object works the same.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace winkit {

HRESULT DispatchGetTypeInfo(REFIID iid, UINT index, ITypeInfo** out);
HRESULT DispatchGetIDsOfNames(REFIID iid, REFIID reserved, LPOLESTR* names, UINT count, DISPID* ids);
HRESULT DispatchInvoke(REFIID iid, void* instance, DISPID id, REFIID reserved, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError);

template <class I, const IID* Iid>
class DispatchImpl : public I {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    return DispatchGetTypeInfo(*Iid, index, out);
  }
  STDMETHODIMP GetIDsOfNames(REFIID reserved, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return DispatchGetIDsOfNames(*Iid, reserved, names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID reserved, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override {
    return DispatchInvoke(*Iid, static_cast<I*>(this), id, reserved, flags, params, result, exception,
                          argError);
  }

 protected:
  DispatchImpl() = default;
  ~DispatchImpl() = default;
};

}  // namespace winkit
