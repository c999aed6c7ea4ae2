// RepositoryView: the ActiveX control under every HTML view. Activated in
// its container it makes its window ("TovemoRepositoryViewWindow") and in
// it the page document, loads its URL, gives the page its window.external
// (RepositoryViewUI), forwards the repository's changes to the page, calls
// page functions by name and fires the page's actions and context menus
// as its events. User-interface thread only: every member called from
// another thread answers RPC_E_WRONG_THREAD.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <winkit/com_object.h>
#include <winkit/com_ptr.h>
#include <winkit/connection_points.h>
#include <winkit/dispatch_impl.h>
#include <winkit/doc_host_ui_handler.h>
#include <winkit/event_sink.h>
#include <winkit/ole_control.h>
#include <winkit/provide_class_info.h>
#include <winkit/window_impl.h>

#include "ui.h"

namespace html {
class Document;
}

namespace ui {

class RepositoryViewUI;
class RepositoryView;

// The control's window; its messages go to the control.
class RepositoryViewWindow final : public winkit::WindowImpl<RepositoryViewWindow> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoRepositoryViewWindow", 0, COLOR_WINDOW + 1, IDC_ARROW}; }
  explicit RepositoryViewWindow(RepositoryView* view) : m_view(view) {}
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetFocus(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);
  RepositoryView* m_view;
};

// The IDispatch part of the UI handler: it is called through its vtable only.
class UiHandlerDispatch : public winkit::IDocHostUIHandlerDispatch {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 protected:
  ~UiHandlerDispatch() = default;
};

class RepositoryView : public winkit::ComObjectRoot,
                       public winkit::DispatchImpl<IRepositoryView, &IID_IRepositoryView>,
                       public winkit::OleControlImpl<RepositoryView>,
                       public winkit::ProvideClassInfo2Impl<&CLSID_RepositoryView, &DIID__IRepositoryViewEvents>,
                       public winkit::ConnectionPointContainerImpl,
                       public UiHandlerDispatch {
 public:
  static constexpr bool kAllowsAggregation = true;
  static constexpr DWORD kMiscStatus = 0x20191;  // registered as 131473
  static const winkit::InterfaceEntry* Interfaces();
  static const CLSID& ClassId() { return CLSID_RepositoryView; }

  // Events of _IRepositoryViewEvents.
  static constexpr DISPID kActionEvent = 0x1F6;
  static constexpr DISPID kContextMenuEvent = 0x1F7;

  HRESULT FinalConstruct();
  void FinalRelease();

  // IRepositoryView
  STDMETHODIMP get_URL(BSTR* out) override;
  STDMETHODIMP put_URL(BSTR value) override;
  STDMETHODIMP get_ExternalDispatch(IDispatch** out) override;
  STDMETHODIMP put_ExternalDispatch(IDispatch* value) override;
  STDMETHODIMP get_Repository(IRepositoryDispatch** out) override;
  STDMETHODIMP put_Repository(IRepositoryDispatch* value) override;
  STDMETHODIMP get_RepositoryHost(BSTR* out) override;
  STDMETHODIMP put_RepositoryHost(BSTR value) override;
  STDMETHODIMP get_Document(IDispatch** out) override;
  STDMETHODIMP get_Script(IDispatch** out) override;
  STDMETHODIMP Load(VARIANT argument) override;

  // IDocHostUIHandlerDispatch
  STDMETHODIMP ShowContextMenu(DWORD kind, DWORD x, DWORD y, IUnknown* commandTarget, IDispatch* element,
                               HRESULT* result) override;
  STDMETHODIMP GetHostInfo(DWORD* flags, DWORD* doubleClick) override;
  STDMETHODIMP ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT*) override { return E_NOTIMPL; }
  STDMETHODIMP HideUI() override { return E_NOTIMPL; }
  STDMETHODIMP UpdateUI() override { return E_NOTIMPL; }
  STDMETHODIMP EnableModeless(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP OnDocWindowActivate(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP OnFrameWindowActivate(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP ResizeBorder(long, long, long, long, IUnknown*, VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(DWORD_PTR, DWORD, DWORD_PTR, DWORD_PTR, BSTR, DWORD, HRESULT*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetOptionKeyPath(BSTR* key, DWORD) override {
    if (key) *key = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetDropTarget(IUnknown*, IUnknown** replacement) override {
    if (replacement) *replacement = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetExternal(IDispatch** external) override;
  STDMETHODIMP TranslateUrl(DWORD, BSTR, BSTR* translated) override {
    if (translated) *translated = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP FilterDataObject(IUnknown*, IUnknown** replacement) override {
    if (replacement) *replacement = nullptr;
    return E_NOTIMPL;
  }

  // IOleInPlaceActiveObject's TranslateAccelerator is OleControlImpl's;
  // keep both names visible.
  using winkit::OleControlImpl<RepositoryView>::TranslateAccelerator;
  using winkit::OleControlImpl<RepositoryView>::EnableModeless;

  // The control half's hooks.
  HWND CreateControlWindow(HWND parent, const RECT& rect);
  void DestroyControlWindow();
  HWND ControlWindow() const { return m_window.Handle(); }
  HRESULT OnTranslateAccelerator(MSG* message);

  // Fires Action to every sink; the page's VARIANTs go by reference.
  HRESULT FireAction(LONG actionId, VARIANT* arg1, VARIANT* arg2);

  // The window's messages.
  HRESULT OnWindowCreate(HWND window);
  void OnWindowSize(int width, int height);
  void OnWindowFocus();
  void OnWindowDestroy();

 protected:
  RepositoryView();
  ~RepositoryView();

 private:
  bool OnUiThread() const { return GetCurrentThreadId() == m_thread; }
  HRESULT LoadUrl();
  HRESULT OnRepositoryChange(DISPPARAMS* params);
  void FireContextMenu(long x, long y, IDispatch* element);

  static const winkit::EventSink<RepositoryView>::Entry kRepositoryEvents[];

  DWORD m_thread;
  RepositoryViewWindow m_window;
  winkit::ComPtr<html::Document> m_document;
  winkit::ComPtr<RepositoryViewUI> m_external;
  BSTR m_url = nullptr;
  winkit::ComPtr<IDispatch> m_externalDispatch;
  winkit::ComPtr<IRepositoryDispatch> m_repository;
  BSTR m_host = nullptr;
  winkit::ConnectionPoint m_events;
  winkit::EventSink<RepositoryView> m_repositorySink;
};

}  // namespace ui
