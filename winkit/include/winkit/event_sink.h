// A client-side event sink: an IDispatch for one event dispinterface whose
// Invoke runs the handler of a DISPID table of its owner. It is a member of
// the owner (usually a window) and counts references without ever deleting
// itself; the owner unadvises before it goes away.
//
// The cookie is kNotAdvised (0xFEFEFEFE) while the sink is not connected:
// Advise refuses a sink whose cookie is anything else, and Unadvise sets it
// back.
//
//   winkit::EventSink<NetBar> m_sink{this, DIID__INodeDispatchEvents, kNodeEvents, 1};
//   const winkit::EventSink<NetBar>::Entry NetBar::kNodeEvents[] = {{0x3ED, &NetBar::OnStateChange}};
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <stddef.h>

#include "winkit/com_boundary.h"

namespace winkit {

// Argument `index` of an event in the method's order (DISPPARAMS holds them
// last to first), or null when there are fewer.
inline const VARIANT* EventArgument(const DISPPARAMS* params, UINT index) {
  if (!params || index >= params->cArgs || !params->rgvarg) return nullptr;
  return &params->rgvarg[params->cArgs - 1 - index];
}

// Advises `sink` on the connection point for `events` of `source`.
HRESULT AdviseSink(IUnknown* source, REFIID events, IUnknown* sink, DWORD* cookie);
HRESULT UnadviseSink(IUnknown* source, REFIID events, DWORD cookie);

template <class T>
class EventSink final : public IDispatch {
 public:
  typedef HRESULT (T::*Handler)(DISPPARAMS* params);
  struct Entry {
    DISPID id;
    Handler handler;
  };
  static constexpr DWORD kNotAdvised = 0xFEFEFEFE;

  EventSink(T* owner, const IID& events, const Entry* table, size_t count)
      : m_owner(owner), m_events(events), m_table(table), m_count(count) {}
  EventSink(const EventSink&) = delete;
  EventSink& operator=(const EventSink&) = delete;

  // E_UNEXPECTED when already advised; the source is held until Unadvise.
  HRESULT Advise(IUnknown* source) {
    if (m_cookie != kNotAdvised) return E_UNEXPECTED;
    if (!source) return E_POINTER;
    DWORD cookie = 0;
    HRESULT hr = AdviseSink(source, m_events, static_cast<IDispatch*>(this), &cookie);
    if (FAILED(hr)) return hr;
    m_cookie = cookie;
    m_source = source;
    m_source->AddRef();
    return S_OK;
  }
  HRESULT Unadvise() {
    if (m_cookie == kNotAdvised || !m_source) return S_FALSE;
    HRESULT hr = UnadviseSink(m_source, m_events, m_cookie);
    m_cookie = kNotAdvised;
    m_source->Release();
    m_source = nullptr;
    return hr;
  }
  DWORD Cookie() const { return m_cookie; }
  ULONG References() const { return m_refCount; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) && !IsEqualIID(iid, m_events)) {
      return E_NOINTERFACE;
    }
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refCount; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (result) VariantInit(result);
    for (size_t i = 0; i < m_count; ++i) {
      if (m_table[i].id != id) continue;
      try {
        return (m_owner->*m_table[i].handler)(params);
      } catch (...) {
        return ResultOfCurrentException();
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  T* m_owner;
  IID m_events;
  const Entry* m_table;
  size_t m_count;
  ULONG m_refCount = 0;
  DWORD m_cookie = kNotAdvised;
  IUnknown* m_source = nullptr;
};

}  // namespace winkit
