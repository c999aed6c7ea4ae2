/*
 * Creates an ActiveX host window, attaches a control to it and hands the control its properties
 * through IDispatch. CreateView calls Create, which attaches the control and runs SetProperties;
 * once that has succeeded, CreateView takes its own reference to the control. SetProperties and
 * ShowPage fetch the control back from m_window, so the window must exist before either can do its
 * work. Both record m_pageId after the URL step succeeded, and ShowPage compares against it to
 * skip a reload.
 */
#include "view_host.h"

#include <ocidl.h>
#include <oleidl.h>

#include <winkit/ax_host.h>
#include <winkit/window_module.h>

namespace tovemo {

namespace {

// The codes of a control that has no such property.
bool IsMissingProperty(HRESULT hr) {
  return hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME || hr == TYPE_E_ELEMENTNOTFOUND;
}

}  // namespace

ViewHost::~ViewHost() { Release(); }

void ViewHost::Release() {
  if (m_control) m_control->Release();
  m_control = nullptr;
}

// A given rectangle is turned from edges into position and size: {10, 20, 110, 70} gives a window
// at 10, 20 that is 100 wide and 50 high.
HWND ViewHost::Create(HWND parent, IUnknown* control, UINT pageId, const RECT* rect, UINT windowId) {
  if (!control || !winkit::RegisterAxHostClasses()) return nullptr;
  // The default rectangle of a child: at the origin and empty; the
  // parent's layout sizes it.
  RECT area = rect ? *rect : RECT{0, 0, 0, 0};
  HWND window = CreateWindowExW(0, winkit::kAxHostClass, nullptr,
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(windowId)),
                                winkit::WindowModule().ModuleInstance(), nullptr);
  if (!window) return nullptr;
  // Set before the control is attached, because SetProperties looks the control up through
  // m_window.
  m_window = window;
  HRESULT hr = winkit::AxAttachControl(control, window);
  if (SUCCEEDED(hr)) hr = SetProperties(pageId);
  if (FAILED(hr)) {
    DestroyWindow(window);
    m_window = nullptr;
    return nullptr;
  }
  return window;
}

HRESULT ViewHost::PutProperty(IDispatch* control, DISPID id, VARIANT& value) {
  // IDispatch wants the new value of a property put as an argument named DISPID_PROPERTYPUT, hence
  // one argument that is also the one named argument.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&value, &named, 1, 1};
  UINT badArgument = 0;
  EXCEPINFO exception = {};
  HRESULT hr = control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                               &exception, &badArgument);
  // A failing property comes back wrapped in the exception record.
  if (hr == DISP_E_EXCEPTION) {
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    // The inner code replaces the wrapper, so a DISP_E_MEMBERNOTFOUND raised inside the control
    // still counts as a missing property for SetProperties. With a scode that is no failure,
    // DISP_E_EXCEPTION itself is returned.
    if (FAILED(exception.scode)) hr = exception.scode;
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

HRESULT ViewHost::SetProperties(UINT pageId) {
  if (!m_environment) return E_UNEXPECTED;
  IDispatch* control = nullptr;
  HRESULT hr = winkit::AxGetControl(m_window, IID_IDispatch, reinterpret_cast<void**>(&control));
  if (FAILED(hr)) return hr;
  VARIANT url;
  VariantInit(&url);
  url.vt = VT_BSTR;
  // The URL is built before the first put, so running out of memory here leaves the control's
  // properties untouched.
  url.bstrVal = m_environment->ResourceUrl(pageId);
  if (!url.bstrVal) {
    control->Release();
    return E_OUTOFMEMORY;
  }
  VARIANT repository;
  VariantInit(&repository);
  repository.vt = VT_DISPATCH;
  repository.pdispVal = m_environment->RepositoryDispatch();
  // VariantClear releases the pointer below, while the environment hands it out without a
  // reference.
  if (repository.pdispVal) repository.pdispVal->AddRef();
  hr = PutProperty(control, kRepositoryProperty, repository);
  VariantClear(&repository);
  if (SUCCEEDED(hr) || IsMissingProperty(hr)) {
    VARIANT host;
    VariantInit(&host);
    host.vt = VT_BSTR;
    BSTR text = m_environment->LocalConnectionHost();
    // The VARIANT needs a copy of its own, since VariantClear frees it; a null host becomes an
    // empty string.
    host.bstrVal = SysAllocStringLen(text ? text : L"", text ? SysStringLen(text) : 0);
    hr = host.bstrVal ? PutProperty(control, kRepositoryHostProperty, host) : E_OUTOFMEMORY;
    VariantClear(&host);
  }
  // The URL last: the page loads with the other two in place.
  if (SUCCEEDED(hr) || IsMissingProperty(hr)) {
    hr = PutProperty(control, kUrlProperty, url);
    if (IsMissingProperty(hr)) hr = S_OK;
  }
  VariantClear(&url);
  control->Release();
  if (FAILED(hr)) return hr;
  m_pageId = pageId;
  return S_OK;
}

HRESULT ViewHost::ShowPage(UINT pageId) {
  // 1 is a success code (S_FALSE), so FAILED() does not tell it from a page that was put.
  if (pageId == m_pageId) return 1;
  if (!m_environment) return E_UNEXPECTED;
  IDispatch* control = nullptr;
  HRESULT hr = winkit::AxGetControl(m_window, IID_IDispatch, reinterpret_cast<void**>(&control));
  if (FAILED(hr)) return hr;
  VARIANT url;
  VariantInit(&url);
  url.vt = VT_BSTR;
  url.bstrVal = m_environment->ResourceUrl(pageId);
  hr = url.bstrVal ? PutProperty(control, kUrlProperty, url) : E_OUTOFMEMORY;
  VariantClear(&url);
  control->Release();
  if (FAILED(hr)) return hr;
  m_pageId = pageId;
  return 0;
}

bool ViewHost::IsInPlaceActive(IUnknown* control) {
  if (!control) return false;
  IOleInPlaceActiveObject* active = nullptr;
  if (FAILED(control->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)))) return false;
  active->Release();
  return true;
}

HWND ViewHost::CreateView(HWND parent, IUnknown* control, UINT pageId, const RECT* rect, UINT windowId) {
  HWND window = Create(parent, control, pageId, rect, windowId);
  if (!window) return nullptr;
  // Referenced before the old control is released, so passing the control that is already kept
  // cannot destroy it in between.
  control->AddRef();
  Release();
  m_control = control;
  if (IsInPlaceActive(control)) winkit::AxAddMessageFilter(window);
  return window;
}

}  // namespace tovemo
