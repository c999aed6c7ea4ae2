// The IDispatch part of a dual interface I, served from the module's type
// library: the type information of I is loaded once on first use and kept
// until the module unloads. Calls by DISPID go through I's vtable, so an
// aggregated object works the same.
//
// Invoke is the script path, and it refuses two kinds of member itself
// rather than trusting the platform's dispatcher: every member the type
// library marks restricted (DISP_E_MEMBERNOTFOUND), and the members a class
// lists as refused to scripts. The vtable reaches both as before.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace winkit {

// A member that Invoke refuses: a call of `id` with any of the DISPATCH_*
// bits of `flags` answers `result` without reaching the object. A list of
// refusals ends with an entry whose flags are 0.
struct ScriptRefusal {
  DISPID id;
  WORD flags;
  HRESULT result;
};

HRESULT DispatchGetTypeInfo(REFIID iid, UINT index, ITypeInfo** out);
HRESULT DispatchGetIDsOfNames(REFIID iid, REFIID reserved, LPOLESTR* names, UINT count, DISPID* ids);
HRESULT DispatchInvoke(REFIID iid, const ScriptRefusal* refusals, void* instance, DISPID id, REFIID reserved,
                       WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError);

template <class I, const IID* Iid, const ScriptRefusal* Refusals = nullptr>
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
    return DispatchInvoke(*Iid, Refusals, static_cast<I*>(this), id, reserved, flags, params, result, exception,
                          argError);
  }

 protected:
  DispatchImpl() = default;
  ~DispatchImpl() = default;
};

}  // namespace winkit
