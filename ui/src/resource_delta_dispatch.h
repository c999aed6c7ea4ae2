// What the category, album and picture delta wrappers share: the attached
// change record and the members of IResourceDeltaDispatch. Delta wrappers
// are only handed out pooled (by a repository change and by other deltas).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <winkit/com_object.h>
#include <winkit/dispatch_impl.h>

#include "kel/interface_ptr.h"
#include "members.h"
#include "repos/repository.h"
#include "ui.h"

namespace ui {

template <class I, const IID* Iid, class O>
class ResourceDeltaDispatchImpl : public winkit::ComObjectRoot, public winkit::DispatchImpl<I, Iid> {
 public:
  HRESULT Attach(O* delta) {
    m_delta = kelcore::InterfacePtr<O>(delta);
    return S_OK;
  }
  void Recycle() { Attach(nullptr); }

  STDMETHODIMP get_resourceId(BSTR* out) override { return GetIdText(m_delta, &O::GetResourceId, out); }
  // Preset to "changed" before the attachment test.
  STDMETHODIMP get_type(DeltaTypeEnum* out) override {
    HRESULT hr = BeginGet(out, _DeltaType_Changed, m_delta);
    if (hr != S_OK) return hr;
    int32 type = 0;
    qvresult rv = m_delta->GetType(&type);
    if (KEL_FAILED(rv)) return rv;
    *out = DeltaTypeEnum(type);
    return S_OK;
  }
  STDMETHODIMP get_changeFlags(ULONG* out) override {
    return GetNumber<ULONG>(m_delta, &O::GetChangeFlags, out);
  }
  STDMETHODIMP get_totalChanged(VARIANT_BOOL* out) override { return HasFlags(0xFFFFFFFFu, out); }
  STDMETHODIMP get_nameChanged(VARIANT_BOOL* out) override { return HasFlags(repos::kChangeName, out); }
  STDMETHODIMP get_briefChanged(VARIANT_BOOL* out) override { return HasFlags(repos::kChangeBrief, out); }

 protected:
  ResourceDeltaDispatchImpl() = default;
  ~ResourceDeltaDispatchImpl() = default;

  // True exactly when every bit of `mask` is among the change flags.
  HRESULT HasFlags(uint32 mask, VARIANT_BOOL* out) {
    HRESULT hr = BeginGet<VARIANT_BOOL>(out, VARIANT_FALSE, m_delta);
    if (hr != S_OK) return hr;
    uint32 flags = 0;
    qvresult rv = m_delta->GetChangeFlags(&flags);
    if (KEL_FAILED(rv)) return rv;
    *out = ToVariantBool((flags & mask) == mask);
    return S_OK;
  }

  kelcore::InterfacePtr<O> m_delta;
};

}  // namespace ui
