// The document-host UI handler of the window library: the dispatch
// interface a hosted page document asks about its context menus, its host
// flags and its external object. A control that hosts a page implements it
// and hands it to the document; E_NOTIMPL from a method means "use the
// document's default".
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace winkit {

// {425B5AF0-65F1-11D1-9611-0000F81E0D0D}
extern const IID IID_IDocHostUIHandlerDispatch;

// Context-menu kinds of ShowContextMenu.
enum ContextMenuKind : DWORD {
  kContextMenuDefault = 0,
  kContextMenuImage = 1,
  kContextMenuControl = 2,
  kContextMenuTable = 3,
  kContextMenuTextSelect = 4,
  kContextMenuAnchor = 5,
  kContextMenuUnknown = 6,
  kContextMenuVerticalScroll = 10,
  kContextMenuHorizontalScroll = 11,
};

// Host flags of GetHostInfo.
enum DocHostFlags : DWORD {
  kDocHostDialog = 0x1,        // no text selection
  kDocHostNo3DBorder = 0x4,    // no sunken edge around the page
  kDocHostTheme = 0x40000,     // themed controls
};

struct IDocHostUIHandlerDispatch : public IDispatch {
  // `result` S_OK: the host handled the menu; S_FALSE: the document shows its own.
  virtual HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD kind, DWORD x, DWORD y, IUnknown* commandTarget,
                                                    IDispatch* element, HRESULT* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHostInfo(DWORD* flags, DWORD* doubleClick) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowUI(DWORD kind, IUnknown* activeObject, IUnknown* commandTarget,
                                           IUnknown* frame, IUnknown* document, HRESULT* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE HideUI() = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateUI() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableModeless(VARIANT_BOOL enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnDocWindowActivate(VARIANT_BOOL activate) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(VARIANT_BOOL activate) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResizeBorder(long left, long top, long right, long bottom, IUnknown* window,
                                                 VARIANT_BOOL frameWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(DWORD_PTR window, DWORD message, DWORD_PTR wParam,
                                                         DWORD_PTR lParam, BSTR commandGroup, DWORD commandId,
                                                         HRESULT* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptionKeyPath(BSTR* key, DWORD reserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDropTarget(IUnknown* dropTarget, IUnknown** replacement) = 0;
  // The page's window.external, AddRef'd; S_FALSE and null when there is none.
  virtual HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD translate, BSTR url, BSTR* translated) = 0;
  virtual HRESULT STDMETHODCALLTYPE FilterDataObject(IUnknown* dataObject, IUnknown** replacement) = 0;

 protected:
  ~IDocHostUIHandlerDispatch() = default;
};

}  // namespace winkit
