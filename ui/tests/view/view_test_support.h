// Helpers of the view control's tests: a real host window holding a
// RepositoryView from ui.dll, and small recording COM objects (a
// repository with its change event, an external dispatch, an event sink).
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <functional>
#include <string>
#include <vector>

#include <winkit/connection_points.h>

#include "pump.h"
#include "ui.h"

std::wstring PageUrl(int id);
std::wstring Text(const VARIANT& value);
VARIANT Bstr(const wchar_t* text);
VARIANT Int(long value);

// Calls a page function through the view's Script.
HRESULT CallPage(IRepositoryView* view, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result);
// The page's answer as text ("<0x...>" for a failure).
std::wstring PageText(IRepositoryView* view, const wchar_t* name, std::vector<VARIANT> args = {});

// A plain IDispatch of the tests: counts references without deleting.
class TestDispatch : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refCount; }
  STDMETHODIMP_(ULONG) Release() override { return --refCount; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override;

  ULONG refCount = 1;
  // The event interface answered besides IDispatch (as a sink).
  IID events = DIID__IRepositoryViewEvents;
  // Names answered (DISPID = index + 1) and what each call got.
  std::vector<std::wstring> names;
  struct Call {
    DISPID id;
    WORD flags;
    std::vector<std::wstring> args;  // in the method's order; by-reference ones as "&value"
    std::vector<VARTYPE> types;
  };
  std::vector<Call> calls;
  VARIANT answer = {};  // what a property get answers
};

// An object a page reads by name: named properties with fixed values, and
// the names put by the page recorded ("name=value"); "commit" is a method.
class PropertyDispatch : public IDispatch {
 public:
  PropertyDispatch() = default;
  ~PropertyDispatch();
  void Set(const wchar_t* name, const VARIANT& value);  // takes a copy
  void SetText(const wchar_t* name, const wchar_t* text);
  // An array of VARIANTs holding `items` as VT_DISPATCH.
  void SetList(const wchar_t* name, const std::vector<IDispatch*>& items);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refCount; }
  STDMETHODIMP_(ULONG) Release() override { return --refCount; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override;

  ULONG refCount = 1;
  std::vector<std::wstring> puts;
  std::vector<std::wstring> gets;  // names read, each once

 private:
  std::vector<std::pair<std::wstring, VARIANT>> m_values;
};

// The repository of the tests: only its change event is real.
class FakeRepository : public IRepositoryDispatch, public winkit::ConnectionPointContainerImpl {
 public:
  FakeRepository();
  ~FakeRepository();
  // Fires RepositoryChange with a delta whose `tag` is `tag`.
  void FireChange(const wchar_t* tag);
  bool HasSinks() const { return m_point.HasSinks(); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refCount; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Names are answered by `script` when the test gives one.
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    return script ? script->GetIDsOfNames(iid, names, count, locale, ids) : DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override {
    return script ? script->Invoke(id, iid, locale, flags, params, result, exception, argError)
                  : DISP_E_MEMBERNOTFOUND;
  }
  IDispatch* script = nullptr;
  STDMETHODIMP get_Handle(void** out) override;
  STDMETHODIMP put_Handle(void*) override { return E_NOTIMPL; }
  STDMETHODIMP get_id(BSTR* out) override;
  STDMETHODIMP get_version(ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP get_versionString(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_mainCategory(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_category(VARIANT, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_album(VARIANT, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_picture(VARIANT, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_categoryCount(ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP get_categories(VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP get_albumCount(ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP get_albums(VARIANT*) override { return E_NOTIMPL; }

 private:
  ULONG m_refCount = 1;
  winkit::ConnectionPoint m_point;
};

// A top-level frame with an "AtlAxWin80" child holding a new RepositoryView.
class HostedView {
 public:
  explicit HostedView(int width = 420, int height = 320);
  ~HostedView();
  HostedView(const HostedView&) = delete;
  HostedView& operator=(const HostedView&) = delete;

  IRepositoryView* view = nullptr;
  HWND frame = nullptr;
  HWND host = nullptr;
  HRESULT attached = E_FAIL;

  HWND ControlWindow() const;
  HWND PageWindow() const;
  // Advises `sink` on the view's _IRepositoryViewEvents.
  HRESULT Advise(IDispatch* sink, DWORD* cookie);
  // The centre of an element of the page, in the page window's client coordinates.
  POINT CentreOf(const wchar_t* id);
  COLORREF ScreenPixel(POINT client);
  bool Capture(const std::wstring& name);
};
