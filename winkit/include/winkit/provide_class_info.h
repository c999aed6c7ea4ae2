// IProvideClassInfo2 of a class: the type information of its coclass from
// the module's type library, and its default source dispinterface.
// List the object's IProvideClassInfo2 part for both IProvideClassInfo2 and
// IProvideClassInfo.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include "winkit/com_module.h"

namespace winkit {

template <const CLSID* Clsid, const IID* SourceIid>
class ProvideClassInfo2Impl : public IProvideClassInfo2 {
 public:
  STDMETHODIMP GetClassInfo(ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Module().GetTypeInfo(*Clsid, false, out);
  }
  // The default source dispinterface for GUIDKIND_DEFAULT_SOURCE_DISP_IID;
  // the null GUID and E_FAIL for any other kind.
  STDMETHODIMP GetGUID(DWORD kind, GUID* out) override {
    if (!out) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
      *out = GUID_NULL;
      return E_FAIL;
    }
    *out = *SourceIid;
    return S_OK;
  }

 protected:
  ProvideClassInfo2Impl() = default;
  ~ProvideClassInfo2Impl() = default;
};

}  // namespace winkit
