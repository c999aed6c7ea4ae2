/*
 * Runs the control's life around one child window that hosts an HTML page. Properties set before
 * the window exists are only stored; OnWindowCreate then makes the document, makes and fills the
 * page's window.external, and loads the stored URL last, so page scripts find the values in place.
 * Afterwards the setters pass new values on to the live page. Repository changes come in through a
 * sink and end in the page's callback, while page actions, F5 and context menus go out to the
 * container's sinks. OnWindowDestroy undoes the setup but keeps the URL and host.
 */
#include "repository_view.h"

#include <winkit/com_boundary.h>
#include <winkit/com_ptr.h>
#include <winkit/message_map.h>

#include "html/document.h"
#include "html/node.h"
#include "page_call.h"
#include "repository_view_ui.h"

namespace ui {

namespace {

// Flags of the page's host: a dialog (no text selection), no 3-D border, themes.
constexpr DWORD kHostFlags = winkit::kDocHostDialog | winkit::kDocHostNo3DBorder | winkit::kDocHostTheme;
// 0x1 for the dialog, 0x4 for the border and 0x40000 for themes make 0x40005; a changed constant
// stops the build here instead of changing how the page is hosted.
static_assert(kHostFlags == 0x40005, "the host flags of the page");

// A DISPID of the repository's event interface, which this control listens to; kActionEvent and
// kContextMenuEvent belong to the interface it fires itself.
constexpr DISPID kRepositoryChangeEvent = 0x1F5;
constexpr LONG kActionSynchronize = 21;  // UIAction_Synchronize

// Null equals only null, so a property never set differs from any string given to it. VarBstrCmp
// answers VARCMP_EQ, which is 1 and not S_OK, for equal texts; a failed comparison counts as
// different, and the setter goes on.
bool SameText(BSTR a, BSTR b) {
  if (!a || !b) return a == b;
  return VarBstrCmp(a, b, LOCALE_USER_DEFAULT, 0) == static_cast<HRESULT>(VARCMP_EQ);
}

// Gives the caller a BSTR of its own to free. A null source succeeds with a null result, which is
// how the getters report a text never set. Copying by SysStringLen keeps characters after an
// embedded null.
HRESULT CopyText(BSTR value, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!value) return S_OK;
  *out = SysAllocStringLen(value, SysStringLen(value));
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// ---- the window ----

bool RepositoryViewWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT& result) {
  static const winkit::MessageEntry<RepositoryViewWindow> map[] = {
      winkit::OnMessage(WM_CREATE, &RepositoryViewWindow::OnCreate),
      winkit::OnMessage(WM_SIZE, &RepositoryViewWindow::OnSize),
      winkit::OnMessage(WM_SETFOCUS, &RepositoryViewWindow::OnSetFocus),
      winkit::OnMessage(WM_DESTROY, &RepositoryViewWindow::OnDestroy),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

// A failure from OnWindowCreate becomes -1, which makes Windows destroy the new window and the
// creation call return null. The WM_DESTROY sent on the way reaches OnWindowDestroy, which takes
// down whatever part of the setup was done.
LRESULT RepositoryViewWindow::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  return SUCCEEDED(m_view->OnWindowCreate(Handle())) ? 0 : -1;
}

LRESULT RepositoryViewWindow::OnSize(UINT, WPARAM, LPARAM lParam, bool&) {
  m_view->OnWindowSize(LOWORD(lParam), HIWORD(lParam));
  return 0;
}

LRESULT RepositoryViewWindow::OnSetFocus(UINT, WPARAM, LPARAM, bool&) {
  m_view->OnWindowFocus();
  return 0;
}

LRESULT RepositoryViewWindow::OnDestroy(UINT, WPARAM, LPARAM, bool&) {
  m_view->OnWindowDestroy();
  return 0;
}

STDMETHODIMP UiHandlerDispatch::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP UiHandlerDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

// ---- the control ----

const winkit::EventSink<RepositoryView>::Entry RepositoryView::kRepositoryEvents[] = {
    {kRepositoryChangeEvent, &RepositoryView::OnRepositoryChange}};

// An interface and the ones it extends share one vtable, so IViewObjectEx also answers for
// IViewObject2 and IViewObject. IID_IDispatch must lead to IRepositoryView: the UI handler is an
// IDispatch too, but its GetIDsOfNames and Invoke answer E_NOTIMPL, and scripts could not use the
// control through it.
const winkit::InterfaceEntry* RepositoryView::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<RepositoryView, IRepositoryView>(IID_IRepositoryView),
      winkit::Interface<RepositoryView, IRepositoryView>(IID_IDispatch),
      winkit::Interface<RepositoryView, IViewObjectEx>(IID_IViewObjectEx),
      winkit::Interface<RepositoryView, IViewObjectEx>(IID_IViewObject2),
      winkit::Interface<RepositoryView, IViewObjectEx>(IID_IViewObject),
      winkit::Interface<RepositoryView, IOleInPlaceObjectWindowless>(IID_IOleInPlaceObjectWindowless),
      winkit::Interface<RepositoryView, IOleInPlaceObjectWindowless>(IID_IOleInPlaceObject),
      winkit::Interface<RepositoryView, IOleInPlaceObjectWindowless>(IID_IOleWindow),
      winkit::Interface<RepositoryView, IOleInPlaceActiveObject>(IID_IOleInPlaceActiveObject),
      winkit::Interface<RepositoryView, IOleControl>(IID_IOleControl),
      winkit::Interface<RepositoryView, IOleObject>(IID_IOleObject),
      winkit::Interface<RepositoryView, IPersistStreamInit>(IID_IPersistStreamInit),
      winkit::Interface<RepositoryView, IPersistStreamInit>(IID_IPersist),
      winkit::Interface<RepositoryView, IProvideClassInfo2>(IID_IProvideClassInfo2),
      winkit::Interface<RepositoryView, IProvideClassInfo2>(IID_IProvideClassInfo),
      winkit::Interface<RepositoryView, IConnectionPointContainer>(IID_IConnectionPointContainer),
      winkit::Interface<RepositoryView, winkit::IDocHostUIHandlerDispatch>(winkit::IID_IDocHostUIHandlerDispatch),
      winkit::EndOfInterfaces()};
  return list;
}

// The creating thread becomes the one OnUiThread accepts. The last argument of m_repositorySink is
// the number of rows in kRepositoryEvents and must grow with that table.
RepositoryView::RepositoryView()
    : m_thread(GetCurrentThreadId()),
      m_window(this),
      m_events(this, DIID__IRepositoryViewEvents),
      m_repositorySink(this, DIID__IRepositoryDispatchEvents, kRepositoryEvents, 1) {
  AddConnectionPoint(&m_events);
}

RepositoryView::~RepositoryView() {
  SysFreeString(m_url);
  SysFreeString(m_host);
}

HRESULT RepositoryView::FinalConstruct() { return S_OK; }

// Destroying the window first runs OnWindowDestroy while the members are still whole. The releases
// after it repeat part of that work for a control that got a repository or sinks but never had a
// window.
void RepositoryView::FinalRelease() {
  if (m_window.IsWindow()) DestroyWindow(m_window.Handle());
  ReleaseContainer();
  m_events.ReleaseSinks();
  m_repositorySink.Unadvise();
  m_repository.Reset();
  m_externalDispatch.Reset();
}

// ---- IRepositoryView ----

STDMETHODIMP RepositoryView::get_URL(BSTR* out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  return CopyText(m_url, out);
}

// Setting an equal URL does not reload the page. A new one is stored first and then loaded;
// without a window LoadUrl does nothing and OnWindowCreate loads it later.
STDMETHODIMP RepositoryView::put_URL(BSTR value) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!value) return E_INVALIDARG;
  if (SameText(m_url, value)) return S_OK;
  // The copy is made before the old text is freed, so running out of memory leaves the property as
  // it was.
  BSTR copy = nullptr;
  HRESULT hr = CopyText(value, &copy);
  if (FAILED(hr)) return hr;
  SysFreeString(m_url);
  m_url = copy;
  return LoadUrl();
}

STDMETHODIMP RepositoryView::get_ExternalDispatch(IDispatch** out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!out) return E_POINTER;
  *out = winkit::ComPtr<IDispatch>(m_externalDispatch).Detach();
  return S_OK;
}

STDMETHODIMP RepositoryView::put_ExternalDispatch(IDispatch* value) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (value == m_externalDispatch.Get()) return S_OK;
  m_externalDispatch = winkit::ComPtr<IDispatch>(value);
  // Before the window exists there is no m_external; OnWindowCreate hands it the stored value.
  if (m_external) m_external->SetExternalDispatch(value);
  return S_OK;
}

STDMETHODIMP RepositoryView::get_Repository(IRepositoryDispatch** out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!out) return E_POINTER;
  *out = winkit::ComPtr<IRepositoryDispatch>(m_repository).Detach();
  return S_OK;
}

// The sink must leave the old repository before the new one is stored, or its changes would still
// reach the page. Null is allowed and just disconnects.
STDMETHODIMP RepositoryView::put_Repository(IRepositoryDispatch* value) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (value == m_repository.Get()) return S_OK;
  m_repositorySink.Unadvise();
  m_repository = winkit::ComPtr<IRepositoryDispatch>(value);
  if (m_repository) {
    HRESULT hr = m_repositorySink.Advise(m_repository.Get());
    // A repository that refuses the sink is still set and given to the page; only its change
    // events are missing, so the failure is logged and not returned.
    if (FAILED(hr)) {
      wchar_t text[96];
      wsprintfW(text, L"ui: the view cannot follow the repository's changes (0x%08lX)\n",
                static_cast<unsigned long>(hr));
      OutputDebugStringW(text);
    }
  }
  if (m_external) m_external->SetRepository(m_repository.Get());
  return S_OK;
}

STDMETHODIMP RepositoryView::get_RepositoryHost(BSTR* out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  return CopyText(m_host, out);
}

STDMETHODIMP RepositoryView::put_RepositoryHost(BSTR value) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!value) return E_INVALIDARG;
  if (SameText(m_host, value)) return S_OK;
  BSTR copy = nullptr;
  HRESULT hr = CopyText(value, &copy);
  if (FAILED(hr)) return hr;
  SysFreeString(m_host);
  m_host = copy;
  return m_external ? m_external->SetRepositoryHost(m_host) : S_OK;
}

// Root gives a pointer without a reference for the caller, hence the AddRef. Without a window the
// answer is null with S_OK.
STDMETHODIMP RepositoryView::get_Document(IDispatch** out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!out) return E_POINTER;
  *out = m_document ? static_cast<IDispatch*>(m_document->Root()) : nullptr;
  if (*out) (*out)->AddRef();
  return S_OK;
}

STDMETHODIMP RepositoryView::get_Script(IDispatch** out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!out) return E_POINTER;
  // The document's current script object: a load may replace it.
  *out = m_document ? m_document->Script() : nullptr;
  if (*out) (*out)->AddRef();
  return S_OK;
}

// Passes the argument to the page's "func_load". S_FALSE means there is no document or script to
// call yet. The ComPtr keeps the script object alive during the call, and exceptions become an
// HRESULT because they must not cross a COM method.
STDMETHODIMP RepositoryView::Load(VARIANT argument) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  winkit::ComPtr<IDispatch> script(m_document ? m_document->Script() : nullptr);
  if (!script) return S_FALSE;
  HRESULT hr;
  try {
    hr = CallPageFunction(script.Get(), L"func_load", &argument, 1, nullptr);
  } catch (...) {
    hr = winkit::ResultOfCurrentException();
  }
  return hr;
}

HRESULT RepositoryView::LoadUrl() {
  // URL and window may come in either order; whichever comes second starts the load.
  if (!m_document || !m_url) return S_OK;
  winkit::ComPtr<html::Document> document = m_document;  // loading may close the view
  return document->Load(m_url);
}

// ---- events ----

HRESULT RepositoryView::FireAction(LONG actionId, VARIANT* arg1, VARIANT* arg2) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  VARIANT empty1, empty2;
  VariantInit(&empty1);
  VariantInit(&empty2);
  VARIANT args[3];
  args[0].vt = VT_I4;
  args[0].lVal = actionId;
  args[1].vt = VT_BYREF | VT_VARIANT;
  // A missing argument becomes a reference to an empty local VARIANT, so sinks can follow pvarVal
  // without a null test. F5 takes this path for both arguments.
  args[1].pvarVal = arg1 ? arg1 : &empty1;
  args[2].vt = VT_BYREF | VT_VARIANT;
  args[2].pvarVal = arg2 ? arg2 : &empty2;
  // The sinks may release this control.
  winkit::ComPtr<IUnknown> alive(ControllingUnknown());
  m_events.Fire(kActionEvent, args, 3);
  return S_OK;
}

void RepositoryView::FireContextMenu(long x, long y, IDispatch* element) {
  VARIANT args[3];
  args[0].vt = VT_I4;
  args[0].lVal = x;
  args[1].vt = VT_I4;
  args[1].lVal = y;
  // The element is lent to the sinks for the call: no reference is added, and args is not cleared
  // afterwards.
  args[2].vt = VT_DISPATCH;
  args[2].pdispVal = element;
  winkit::ComPtr<IUnknown> alive(ControllingUnknown());  // kept while the sinks run
  m_events.Fire(kContextMenuEvent, args, 3);
}

// Hands the change to the function the page stored in onRepositoryChange. The callback is held in
// a ComPtr because the page may replace it while it runs.
HRESULT RepositoryView::OnRepositoryChange(DISPPARAMS* params) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  winkit::ComPtr<IDispatch> callback(m_external ? m_external->Callback() : nullptr);
  const VARIANT* delta = winkit::EventArgument(params, 0);
  if (!callback) return S_OK;
  VARIANT argument;
  argument.vt = VT_DISPATCH;
  // An event argument that is not an object reaches the page as a null object, so the callback
  // gets one argument in either case.
  argument.pdispVal = delta && delta->vt == VT_DISPATCH ? delta->pdispVal : nullptr;
  DISPPARAMS call = {&argument, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception = {};
  // DISPID_VALUE calls the function object itself. Its HRESULT is dropped, so a script error does
  // not travel back to the repository.
  callback->Invoke(DISPID_VALUE, IID_NULL, 0x400, DISPATCH_METHOD, &call, &result, &exception, nullptr);
  VariantClear(&result);
  // The caller of Invoke owns the exception texts; they stay null when nothing was thrown.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return S_OK;
}

// ---- the page's host ----

STDMETHODIMP RepositoryView::ShowContextMenu(DWORD kind, DWORD x, DWORD y, IUnknown*, IDispatch* element,
                                             HRESULT* result) {
  if (!result) return E_POINTER;
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  // On edit controls and scroll bars the view declines through *result and fires no event; the
  // method itself still succeeds.
  if (kind == winkit::kContextMenuControl || kind == winkit::kContextMenuVerticalScroll ||
      kind == winkit::kContextMenuHorizontalScroll) {
    *result = S_FALSE;
    return S_OK;
  }
  *result = S_OK;
  try {
    IDispatch* target = element;
    if (!target && m_document && m_document->PageHandle()) {
      // Screen coordinates arrive unsigned but can be negative on a monitor left of the main one:
      // 0xFFFFFF9C becomes -100 through the int cast. The page is searched in client coordinates,
      // while the event keeps the screen ones.
      POINT point = {static_cast<LONG>(static_cast<int>(x)), static_cast<LONG>(static_cast<int>(y))};
      ScreenToClient(m_document->PageHandle(), &point);
      target = m_document->ElementFromPoint(point.x, point.y);
      if (!target) target = m_document->Root();
    }
    FireContextMenu(static_cast<int>(x), static_cast<int>(y), target);
  } catch (...) {
    return winkit::ResultOfCurrentException();
  }
  return S_OK;
}

STDMETHODIMP RepositoryView::GetHostInfo(DWORD* flags, DWORD* doubleClick) {
  if (!flags || !doubleClick) return E_POINTER;
  *flags = kHostFlags;
  *doubleClick = 0;
  return S_OK;
}

// The caller gets its own reference. S_FALSE with null is the answer before OnWindowCreate has
// made the object and after OnWindowDestroy.
STDMETHODIMP RepositoryView::GetExternal(IDispatch** external) {
  if (!external) return E_POINTER;
  *external = winkit::ComPtr<RepositoryViewUI>(m_external).Detach();
  return *external ? S_OK : S_FALSE;
}

// S_OK means the key is used up, S_FALSE that the container may handle it. Plain F5 counts as used
// whatever FireAction returns.
HRESULT RepositoryView::OnTranslateAccelerator(MSG* message) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (message->message == WM_KEYDOWN && message->wParam == VK_F5) {
    // GetKeyState is negative while a key is down. F5 with a modifier goes back to the container
    // without being offered to the page.
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0) return S_FALSE;
    // The page never reloads itself on F5: the container synchronises.
    FireAction(kActionSynchronize, nullptr, nullptr);
    return S_OK;
  }
  if (m_document) {
    winkit::ComPtr<html::Document> document = m_document;
    if (document->TranslateAccelerator(message) == S_OK) return S_OK;
  }
  return S_FALSE;
}

// ---- the window ----

HWND RepositoryView::CreateControlWindow(HWND parent, const RECT& rect) {
  if (m_window.IsWindow()) return m_window.Handle();
  return m_window.Create(parent, &rect, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

void RepositoryView::DestroyControlWindow() {
  if (m_window.IsWindow()) DestroyWindow(m_window.Handle());
}

HRESULT RepositoryView::OnWindowCreate(HWND window) {
  if (m_document) {
    m_document->Close();
    m_document.Reset();
  }
  SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) & ~(WS_HSCROLL | WS_VSCROLL));
  // The page document, with this control as its UI handler.
  m_document = winkit::ComPtr<html::Document>::Adopt(
      html::Document::Create(window, static_cast<winkit::IDocHostUIHandlerDispatch*>(this)));
  // Each failure from here on, a failed load included, also fails the creation of the window.
  if (!m_document) return E_FAIL;
  m_external = winkit::ComPtr<RepositoryViewUI>::Adopt(RepositoryViewUI::Create());
  if (!m_external) return E_OUTOFMEMORY;
  m_external->SetOwner(this);
  // The page's scripts see the properties while the page loads.
  m_external->SetExternalDispatch(m_externalDispatch.Get());
  m_external->SetRepository(m_repository.Get());
  // Without a host set here, the new object keeps the one from its own constructor.
  if (m_host) {
    HRESULT hr = m_external->SetRepositoryHost(m_host);
    if (FAILED(hr)) return hr;
  }
  return LoadUrl();
}

void RepositoryView::OnWindowSize(int width, int height) {
  if (m_document) m_document->SetBounds({0, 0, width, height});
}

// The page has its own window, so the keyboard focus is passed on to it.
void RepositoryView::OnWindowFocus() {
  if (m_document && m_document->PageHandle()) SetFocus(m_document->PageHandle());
}

// The URL and host survive for a next window, but the repository, the external dispatch and the
// event sinks must be set again.
void RepositoryView::OnWindowDestroy() {
  // The connections end with the window.
  m_events.ReleaseSinks();
  m_repositorySink.Unadvise();
  m_repository.Reset();
  if (m_external) {
    // Page scripts may still hold this object, so it must lose its raw pointer to the view;
    // notifyAction then answers S_FALSE.
    m_external->SetOwner(nullptr);
    m_external->ClearCallback();
    m_external.Reset();
  }
  m_externalDispatch.Reset();
  if (m_document) {
    // Taken out of the field first: closing may call back into this view.
    winkit::ComPtr<html::Document> document = std::move(m_document);
    document->Close();
  }
}

}  // namespace ui
