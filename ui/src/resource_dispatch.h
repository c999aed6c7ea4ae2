// What the category, album and picture wrappers share: the attachment of
// one outside resource (Handle) and the members of IResourceDispatch.
// Derived is the final class (for the pooled copies `duplicate` hands
// out), I its dual interface, O the outside interface it wraps.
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

template <class Derived, class I, const IID* Iid, class O, const winkit::ScriptRefusal* Refusals = nullptr>
class ResourceDispatchImpl : public winkit::ComObjectRoot, public winkit::DispatchImpl<I, Iid, Refusals> {
 public:
  static constexpr bool kAllowsAggregation = false;

  // A pooled wrapper is attached through its own Handle put.
  HRESULT Attach(O* object) { return put_Handle(object); }
  void Recycle() { put_Handle(nullptr); }

  // IBaseDispatch: the attached outside object, for in-process callers only
  // (the type library marks it restricted and Invoke refuses it).
  STDMETHODIMP get_Handle(void** out) override {
    HRESULT hr = BeginGet<void*>(out, nullptr, m_object);
    if (hr != S_OK) return hr;
    *out = kelcore::InterfacePtr<O>(m_object).Detach();
    return S_OK;
  }
  STDMETHODIMP put_Handle(void* value) override {
    m_object = kelcore::InterfacePtr<O>(static_cast<O*>(value));
    return S_OK;
  }

  // IResourceDispatch
  STDMETHODIMP get_id(BSTR* out) override { return GetIdText(m_object, &O::GetId, out); }
  STDMETHODIMP get_revision(LONG* out) override { return GetNumber<LONG>(m_object, &O::GetRevision, out); }
  STDMETHODIMP get_name(BSTR* out) override { return GetText(m_object, &O::GetName, out); }
  STDMETHODIMP put_name(BSTR value) override { return SetText(m_object, &O::SetName, value); }
  STDMETHODIMP get_brief(BSTR* out) override { return GetText(m_object, &O::GetBrief, out); }
  STDMETHODIMP put_brief(BSTR value) override { return SetText(m_object, &O::SetBrief, value); }
  STDMETHODIMP get_shortBrief(BSTR* out) override { return GetText(m_object, &O::GetShortBrief, out); }
  // A new pooled wrapper of the same class; with nothing attached, one with
  // nothing attached (and S_OK).
  STDMETHODIMP duplicate(IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!m_object) return MakePooled<Derived, O>(nullptr, out);
    kelcore::InterfacePtr<repos::IResource> copy;
    qvresult rv = m_object->Duplicate(copy.Receive());
    if (KEL_FAILED(rv)) return rv;
    kelcore::InterfacePtr<O> typed;
    if (copy.Get()) {
      rv = copy->QueryInterface(O::kIID, typed.ReceiveVoid());
      if (KEL_FAILED(rv)) return rv;
    }
    return MakePooled<Derived>(typed.Get(), out);
  }
  STDMETHODIMP exists(VARIANT_BOOL* out) override { return GetBool(m_object, &O::Exists, out); }
  STDMETHODIMP get_dirty(VARIANT_BOOL* out) override { return GetBool(m_object, &O::IsDirty, out); }
  STDMETHODIMP update() override { return m_object ? HRESULT(m_object->Update()) : S_FALSE; }
  STDMETHODIMP commit() override { return m_object ? HRESULT(m_object->Commit()) : S_FALSE; }

 protected:
  ResourceDispatchImpl() = default;
  ~ResourceDispatchImpl() = default;

  kelcore::InterfacePtr<O> m_object;
};

}  // namespace ui
