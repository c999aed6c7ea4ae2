/*
 * Implements the IDispatch methods on top of type information. The functions get an ITypeInfo for
 * the interface from the module; the name lookup and the invocation let it do the work and then
 * release it, while DispatchGetTypeInfo leaves the reference to its caller.
 */
#include "winkit/dispatch_impl.h"

#include "winkit/com_module.h"

namespace winkit {

HRESULT DispatchGetTypeInfo(REFIID iid, UINT index, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return Module().GetTypeInfo(iid, false, out);
}

HRESULT DispatchGetIDsOfNames(REFIID iid, REFIID reserved, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!IsEqualIID(reserved, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids) return E_POINTER;
  ITypeInfo* info;
  HRESULT hr = Module().GetTypeInfo(iid, false, &info);
  if (FAILED(hr)) return hr;
  hr = info->GetIDsOfNames(names, count, ids);
  info->Release();
  return hr;
}

HRESULT DispatchInvoke(REFIID iid, const ScriptRefusal* refusals, void* instance, DISPID id, REFIID reserved,
                       WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  if (!IsEqualIID(reserved, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  // An entry with zero flags ends the table, and a null table refuses nothing. One shared flag bit
  // is enough, so an entry for DISPATCH_PROPERTYPUT still lets a DISPATCH_PROPERTYGET through.
  for (const ScriptRefusal* refusal = refusals; refusal && refusal->flags; ++refusal) {
    if (refusal->id == id && (refusal->flags & flags)) return refusal->result;
  }
  ITypeInfo* info;
  HRESULT hr = Module().GetInvokeTypeInfo(iid, id, &info);
  if (FAILED(hr)) return hr;
  hr = info->Invoke(instance, id, flags, params, result, exception, argError);
  info->Release();
  return hr;
}

}  // namespace winkit
