/*
 * Hosts one ActiveX control in a window. AxHostProc creates the host object at WM_NCCREATE, keeps
 * its pointer in the window's extra bytes and passes messages to Process; what Process leaves
 * unhandled goes to DefWindowProc. AxAttachControl and AxGetControl find the host through HostOf
 * and send it registered messages; AxAddMessageFilter calls it directly. Attach gives the control
 * its site and activates it in place, during which the control calls back into the site methods.
 * WM_DESTROY takes the control down, and WM_NCDESTROY drops the window's reference to the object.
 */
#include "winkit/ax_host.h"

#include <ocidl.h>
#include <oleidl.h>
#include <olectl.h>

#include <new>

#include "winkit/message_loop.h"
#include "winkit/window_boundary.h"
#include "winkit/window_module.h"

namespace winkit {

const wchar_t kAxHostClass[] = L"AtlAxWin80";
const wchar_t kAxHostLicenseClass[] = L"AtlAxWinLic80";

namespace {

// The number of a registered message is known only at run time, so Process compares it with an if
// and not a case label. It lies from 0xC000 up, clear of the WM_USER range.
UINT AttachMessage() {
  static const UINT message = RegisterWindowMessageW(L"WinkitAxAttachControl");
  return message;
}

// The container side of one control: a COM object whose lifetime the
// window holds (one reference from WM_NCCREATE to WM_NCDESTROY).
class AxHost final : public IOleClientSite,
                     public IOleInPlaceSite,
                     public IOleInPlaceFrame,
                     public IOleControlSite,
                     public IDispatch,
                     public MessageFilter {
 public:
  explicit AxHost(HWND window) : m_window(window) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with one fixed base, since COM compares IUnknown pointers to tell
    // objects apart and this class has several such bases.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceSite) || IsEqualIID(iid, IID_IOleWindow)) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceFrame) || IsEqualIID(iid, IID_IOleInPlaceUIWindow)) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (IsEqualIID(iid, IID_IOleControlSite)) {
      *out = static_cast<IOleControlSite*>(this);
    } else if (IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG count = --m_refCount;
    if (count == 0) delete this;
    return count;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** container) override {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (of the in-place site and of the frame)
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = m_window;
    return m_window ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return m_window ? S_OK : S_FALSE; }
  STDMETHODIMP OnInPlaceActivate() override {
    m_inPlaceActive = true;
    return S_OK;
  }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    if (!frame || !document || !position || !clip || !info) return E_POINTER;
    // The same object is handed out twice, and the caller releases each pointer, so each takes its
    // own reference.
    AddRef();
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = static_cast<IOleInPlaceFrame*>(this);
    GetClientRect(m_window, position);
    *clip = *position;
    info->cb = sizeof(OLEINPLACEFRAMEINFO);
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(m_window, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override {
    m_inPlaceActive = false;
    return S_OK;
  }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT position) override {
    if (!position) return E_POINTER;
    if (m_inPlaceObject) m_inPlaceObject->SetObjectRects(position, position);
    return S_OK;
  }

  // IOleInPlaceUIWindow, IOleInPlaceFrame: no menus, tools or status.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IOleControlSite
  STDMETHODIMP OnControlInfoChanged() override { return S_OK; }
  STDMETHODIMP LockInPlaceActive(BOOL) override { return S_OK; }
  STDMETHODIMP GetExtendedControl(IDispatch** control) override {
    if (control) *control = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(LPMSG, DWORD) override { return S_FALSE; }
  STDMETHODIMP OnFocus(BOOL) override { return S_OK; }
  STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }

  // IDispatch: the ambient properties; the control runs in user mode.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    // Ambient properties are read by DISPID, so GetIDsOfNames can refuse names. An id not listed
    // below gets DISP_E_MEMBERNOTFOUND, which leaves the control to its own default.
    if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    VariantInit(result);
    switch (id) {
      case DISPID_AMBIENT_USERMODE:
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_TRUE;
        return S_OK;
      case DISPID_AMBIENT_UIDEAD:
      case DISPID_AMBIENT_SHOWHATCHING:
      case DISPID_AMBIENT_SHOWGRABHANDLES:
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_FALSE;
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  // MessageFilter: keys and mouse of the host's descendants reach the
  // control before they are dispatched.
  bool PreTranslateMessage(MSG* message) override {
    // Both ranges include their ends: WM_KEYDOWN (0x100) and WM_LBUTTONDOWN (0x201) pass, while
    // WM_TIMER (0x113) lies between them and is left to normal dispatch.
    bool input = (message->message >= WM_KEYFIRST && message->message <= 0x109) ||
                 (message->message >= WM_MOUSEFIRST && message->message <= 0x20D);
    if (!input || !m_window || !message->hwnd) return false;
    if (message->hwnd != m_window && !IsChild(m_window, message->hwnd)) return false;
    // Sent through the window rather than to the control directly, so that AxHostProc holds its
    // reference and catches exceptions during the call.
    return SendMessageW(m_window, kForwardMessage, 0, reinterpret_cast<LPARAM>(message)) != 0;
  }

  HRESULT Attach(IUnknown* control) {
    if (!control) return E_POINTER;
    // One control at a time: a second is refused until Detach has cleared m_control, as is a
    // control for a host whose window is gone.
    if (m_control || !m_window) return E_INVALIDARG;
    IOleObject* object = nullptr;
    HRESULT hr = control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) return hr;
    control->AddRef();
    m_control = control;
    DWORD status = 0;
    object->GetMiscStatus(DVASPECT_CONTENT, &status);
    IOleClientSite* site = static_cast<IOleClientSite*>(this);
    // A control with this flag wants its site before InitNew, where it may read ambient
    // properties; the others get it after. SetClientSite runs in just one of the two places, and a
    // status left at 0 means after.
    if (status & OLEMISC_SETCLIENTSITEFIRST) object->SetClientSite(site);
    IPersistStreamInit* persist = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
      persist->InitNew();
      persist->Release();
    }
    if (!(status & OLEMISC_SETCLIENTSITEFIRST)) object->SetClientSite(site);
    // Fetched before activation, because the control may call OnPosRectChange while DoVerb runs,
    // and that needs the pointer.
    control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_inPlaceObject));
    RECT client;
    GetClientRect(m_window, &client);
    hr = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, m_window, &client);
    object->Release();
    // Detach drops the references taken so far and the site, so that another control can be
    // attached after a failure.
    if (FAILED(hr)) {
      Detach();
      return hr;
    }
    control->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&m_activeObject));
    return S_OK;
  }

  // Deactivates and releases the control (the window is going).
  void Detach() {
    if (!m_control) return;
    IUnknown* control = m_control;
    // Cleared before the calls below, so that a nested Detach, or a message arriving while the
    // control closes, finds no control.
    m_control = nullptr;
    if (m_activeObject) m_activeObject->Release();
    m_activeObject = nullptr;
    if (m_inPlaceObject) {
      m_inPlaceObject->InPlaceDeactivate();
      m_inPlaceObject->Release();
    }
    m_inPlaceObject = nullptr;
    IOleObject* object = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)))) {
      object->Close(OLECLOSE_NOSAVE);
      // The host holds the control and the control holds its site; taking the site away breaks
      // that cycle, which could otherwise keep both alive.
      object->SetClientSite(nullptr);
      object->Release();
    }
    control->Release();
  }

  bool JoinMessageLoop() {
    if (m_loop) return true;
    // The loop is that of the calling thread, so this must run on the host's thread once its loop
    // has been added. m_loop is not owned and serves to take the filter out at WM_DESTROY.
    MessageLoop* loop = WindowModule().GetMessageLoop();
    if (!loop || !loop->AddMessageFilter(this)) return false;
    m_loop = loop;
    return true;
  }

  LRESULT Process(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    if (message == AttachMessage()) return Attach(reinterpret_cast<IUnknown*>(lParam));
    if (message == AxGetControlMessage()) {
      IUnknown** out = reinterpret_cast<IUnknown**>(lParam);
      if (!out || !m_control) return 0;
      m_control->AddRef();
      *out = m_control;
      return 1;
    }
    switch (message) {
      case kForwardMessage: {
        MSG* forwarded = reinterpret_cast<MSG*>(lParam);
        return forwarded && m_activeObject && m_activeObject->TranslateAccelerator(forwarded) == S_OK ? 1 : 0;
      }
      case WM_SIZE:
        if (m_inPlaceObject) {
          // The client size is packed in lParam: 0x00C80140 is 320 wide (low word 0x0140) and 200
          // high (high word 0x00C8).
          RECT client = {0, 0, LOWORD(lParam), HIWORD(lParam)};
          m_inPlaceObject->SetObjectRects(&client, &client);
        }
        return 0;
      case WM_SETFOCUS: {
        HWND control = nullptr;
        if (m_inPlaceObject && SUCCEEDED(m_inPlaceObject->GetWindow(&control)) && control) SetFocus(control);
        return 0;
      }
      case WM_DESTROY:
        // The filter goes with the window, before the control.
        if (m_loop) m_loop->RemoveMessageFilter(this);
        m_loop = nullptr;
        // The child windows still exist at WM_DESTROY, so the control can deactivate in order; at
        // WM_NCDESTROY they are gone.
        Detach();
        handled = false;
        return 0;
      case WM_NCDESTROY:
        // A control may keep the site longer than the window lives. With m_window null, GetWindow
        // fails, CanInPlaceActivate answers S_FALSE and Attach refuses.
        m_window = nullptr;
        handled = false;
        return 0;
      default:
        handled = false;
        return 0;
    }
  }

 private:
  ~AxHost() { Detach(); }

  ULONG m_refCount = 1;
  HWND m_window;
  IUnknown* m_control = nullptr;
  IOleInPlaceObject* m_inPlaceObject = nullptr;
  IOleInPlaceActiveObject* m_activeObject = nullptr;
  MessageLoop* m_loop = nullptr;
  bool m_inPlaceActive = false;
};

LRESULT CALLBACK AxHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  AxHost* host = reinterpret_cast<AxHost*>(GetWindowLongPtrW(window, 0));
  if (message == WM_NCCREATE && !host) {
    host = new (std::nothrow) AxHost(window);
    if (!host) return FALSE;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(host));
  }
  // Messages may come before WM_NCCREATE (WM_GETMINMAXINFO can) and after the pointer is cleared;
  // they have no host.
  if (!host) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  bool handled = false;
  // Held while the message runs; at WM_NCDESTROY the window's own
  // reference is the one dropped at the end.
  bool last = message == WM_NCDESTROY;
  // A handler may destroy the window: the count goes from 1 to 2 here, the nested WM_NCDESTROY
  // takes it back to 1, and the Release of the outer message deletes the host after its last use.
  if (!last) host->AddRef();
  try {
    result = host->Process(message, wParam, lParam, handled);
  } catch (...) {
    ReportHandlerFailure(window, message);
    handled = true;
    result = 0;
  }
  if (!handled) result = DefWindowProcW(window, message, wParam, lParam);
  if (last) SetWindowLongPtrW(window, 0, 0);
  host->Release();
  return result;
}

// Null unless the window is a host of this binary. The class name is not enough, as other code may
// register the same one; the window procedure shows that the extra bytes hold an AxHost. A host
// whose procedure has been replaced by subclassing is refused too.
AxHost* HostOf(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  wchar_t name[32];
  if (!GetClassNameW(window, name, 32)) return nullptr;
  if (lstrcmpW(name, kAxHostClass) != 0 && lstrcmpW(name, kAxHostLicenseClass) != 0) return nullptr;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) != &AxHostProc) return nullptr;
  return reinterpret_cast<AxHost*>(GetWindowLongPtrW(window, 0));
}

}  // namespace

bool RegisterAxHostClasses() {
  ModuleLockScope scope;
  static bool registered = false;
  if (registered) return true;
  for (const wchar_t* name : {kAxHostClass, kAxHostLicenseClass}) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &AxHostProc;
    // Room for the host pointer; the system zeroes it, which is how AxHostProc knows a new window.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = WindowModule().ModuleInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    if (!RegisterClassExW(&wc)) {
      WNDCLASSEXW existing = {};
      existing.cbSize = sizeof(existing);
      // Registration also fails when the class exists. That is accepted if it has this procedure,
      // as after an earlier call that registered the first name and failed at the second; a
      // foreign class of that name makes the function fail, and the next call tries again.
      if (!GetClassInfoExW(wc.hInstance, name, &existing) || existing.lpfnWndProc != &AxHostProc) return false;
    }
  }
  registered = true;
  return true;
}

UINT AxGetControlMessage() {
  static const UINT message = RegisterWindowMessageW(L"WinkitAxGetControl");
  return message;
}

HRESULT AxAttachControl(IUnknown* control, HWND host) {
  if (!control) return E_POINTER;
  // Checked first, because another window would usually answer the unknown message with 0, which
  // reads as S_OK.
  if (!HostOf(host)) return E_INVALIDARG;
  return static_cast<HRESULT>(SendMessageW(host, AttachMessage(), 0, reinterpret_cast<LPARAM>(control)));
}

HRESULT AxGetControl(HWND host, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!HostOf(host)) return E_INVALIDARG;
  IUnknown* control = nullptr;
  // E_FAIL stands for a host without a control. The reference the message gives is released below,
  // so the caller owns just what QueryInterface returned.
  if (!SendMessageW(host, AxGetControlMessage(), 0, reinterpret_cast<LPARAM>(&control)) || !control) return E_FAIL;
  HRESULT hr = control->QueryInterface(iid, out);
  control->Release();
  return hr;
}

bool AxAddMessageFilter(HWND host) {
  AxHost* object = HostOf(host);
  return object && object->JoinMessageLoop();
}

}  // namespace winkit
