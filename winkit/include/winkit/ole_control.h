// The control half of a windowed ActiveX control: the OLE interfaces a
// container talks to (object, in-place object and active object, window,
// control, view, persistence), with in-place activation in the
// container's site creating the control's window.
//
// T derives from OleControlImpl<T> and provides:
//   static const CLSID& ClassId();
//   static constexpr DWORD kMiscStatus;          // OLEMISC_* flags
//   HWND CreateControlWindow(HWND parent, const RECT& rect);  // null on failure
//   void DestroyControlWindow();
//   HWND ControlWindow() const;
// and may hide OnTranslateAccelerator(MSG*) (S_FALSE by default) and
// OnDraw(HDC, const RECT&). The IUnknown part is ComObject<T>'s or
// AggregatedObject<T>'s; list the interfaces in T::Interfaces().
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>

namespace winkit {

// Answers the container's calls and keeps what lasts between them: sites, advise sinks, the extent
// and two activation flags. Activation enters through DoVerb, once a client site is known;
// InPlaceActivate gets the in-place site from it, has T create the window and, if asked, adds UI
// activation on top. UIDeactivate and InPlaceDeactivate undo these levels in reverse order, and
// Close runs them before it drops the sinks. Calls into T go through Self() and are bound at
// compile time, so T hides the default hooks instead of overriding them.
template <class T>
class OleControlImpl : public IOleObject,
                       public IOleInPlaceObjectWindowless,
                       public IOleInPlaceActiveObject,
                       public IOleControl,
                       public IViewObjectEx,
                       public IPersistStreamInit {
 public:
  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // AddRef comes before Release so that setting the site already held cannot drop its last
    // reference in between. A null site just clears the member.
    if (site) site->AddRef();
    if (m_clientSite) m_clientSite->Release();
    m_clientSite = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = m_clientSite;
    if (m_clientSite) m_clientSite->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    // Deactivation runs first, while the sites are still held. The save option is ignored because
    // the control has no state to save, and the client site stays set, so a later DoVerb can
    // activate again.
    InPlaceDeactivate();
    if (m_adviseHolder) m_adviseHolder->Release();
    m_adviseHolder = nullptr;
    if (m_viewSink) m_viewSink->Release();
    m_viewSink = nullptr;
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject** data) override {
    if (data) *data = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT) override {
    // A site passed with the verb replaces the stored one before activation, since InPlaceActivate
    // looks only at m_clientSite.
    if (site && site != m_clientSite) SetClientSite(site);
    switch (verb) {
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW:
      case OLEIVERB_INPLACEACTIVATE:
        return InPlaceActivate(false);
      case OLEIVERB_UIACTIVATE:
        return InPlaceActivate(true);
      case OLEIVERB_HIDE:
        UIDeactivate();
        if (HWND window = Self()->ControlWindow()) ShowWindow(window, SW_HIDE);
        return S_OK;
      default:
        // This is a success code, so a caller testing with FAILED() does not see an unknown verb
        // as an error.
        return OLEOBJ_S_INVALIDVERB;
    }
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override {
    if (verbs) *verbs = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = T::ClassId();
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR* name) override {
    if (name) *name = nullptr;
    // Sends the container to the registry for the type name, so no string is allocated here.
    return OLE_S_USEREG;
  }
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    // Only the number is stored; the window is sized by SetObjectRects, not from here.
    m_extent = *size;
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    *size = m_extent;
    return S_OK;
  }
  STDMETHODIMP Advise(IAdviseSink* sink, DWORD* cookie) override {
    // The holder is created on the first Advise. Until then Unadvise and EnumAdvise find it null
    // and answer with their own failure codes.
    if (!m_adviseHolder && FAILED(CreateOleAdviseHolder(&m_adviseHolder))) return E_OUTOFMEMORY;
    return m_adviseHolder->Advise(sink, cookie);
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    return m_adviseHolder ? m_adviseHolder->Unadvise(cookie) : OLE_E_NOCONNECTION;
  }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** advise) override {
    if (advise) *advise = nullptr;
    return m_adviseHolder ? m_adviseHolder->EnumAdvise(advise) : E_FAIL;
  }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = T::kMiscStatus;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow (of both the in-place object and the active object)
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = Self()->ControlWindow();
    return *window ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  STDMETHODIMP InPlaceDeactivate() override {
    if (!m_inPlaceActive) return S_OK;
    UIDeactivate();
    // Cleared before the window is destroyed and the site is called, so a nested call to
    // InPlaceDeactivate returns at once instead of tearing down twice.
    m_inPlaceActive = false;
    Self()->DestroyControlWindow();
    if (m_inPlaceSite) {
      m_inPlaceSite->OnInPlaceDeactivate();
      m_inPlaceSite->Release();
      m_inPlaceSite = nullptr;
    }
    return S_OK;
  }
  // Gives up the active-object role but leaves the window and the in-place site alone.
  // InPlaceDeactivate calls it while m_inPlaceSite is still set, because the site must hear of
  // this step before OnInPlaceDeactivate.
  STDMETHODIMP UIDeactivate() override {
    if (!m_uiActive) return S_OK;
    m_uiActive = false;
    if (m_frame) {
      // The frame and the document window hold this object as their active one; the null takes it
      // back before the reference to each is released.
      m_frame->SetActiveObject(nullptr, nullptr);
      m_frame->Release();
      m_frame = nullptr;
    }
    if (m_uiWindow) {
      m_uiWindow->SetActiveObject(nullptr, nullptr);
      m_uiWindow->Release();
      m_uiWindow = nullptr;
    }
    if (m_inPlaceSite) m_inPlaceSite->OnUIDeactivate(FALSE);
    return S_OK;
  }
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    if (!position) return E_POINTER;
    if (HWND window = Self()->ControlWindow()) {
      // Converts edges to a size: left 10 and right 110 give a width of 100. The clip rectangle is
      // ignored, and without a window the call succeeds and does nothing.
      SetWindowPos(window, nullptr, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
  // IOleInPlaceObjectWindowless: the control always has its window.
  STDMETHODIMP OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) override {
    if (result) *result = 0;
    // S_FALSE reports the message as not handled.
    return S_FALSE;
  }
  STDMETHODIMP GetDropTarget(IDropTarget** target) override {
    if (target) *target = nullptr;
    return E_NOTIMPL;
  }

  // IOleInPlaceActiveObject
  STDMETHODIMP TranslateAccelerator(LPMSG message) override {
    if (!message) return E_POINTER;
    return Self()->OnTranslateAccelerator(message);
  }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

  // IOleControl
  STDMETHODIMP GetControlInfo(CONTROLINFO* info) override {
    if (!info) return E_POINTER;
    // Reports an empty accelerator table, so the container has no mnemonics to match for this
    // control.
    info->cb = sizeof(CONTROLINFO);
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
  }
  STDMETHODIMP OnMnemonic(LPMSG) override { return E_NOTIMPL; }
  STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
  STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

  // IViewObject, IViewObject2, IViewObjectEx
  STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                    BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!dc || !bounds) return E_POINTER;
    // The bounds arrive as RECTL; they are copied into the RECT that T's OnDraw takes.
    RECT rect = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    Self()->OnDraw(dc, rect);
    return S_OK;
  }
  STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colours) override {
    if (colours) *colours = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override {
    // One view sink is kept, so a new one replaces the old and null removes it. As with the client
    // site, AddRef precedes Release in case both are the same object.
    if (sink) sink->AddRef();
    if (m_viewSink) m_viewSink->Release();
    m_viewSink = sink;
    m_viewAspects = aspects;
    m_viewFlags = flags;
    return S_OK;
  }
  STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override {
    if (aspects) *aspects = m_viewAspects;
    if (flags) *flags = m_viewFlags;
    if (sink) {
      *sink = m_viewSink;
      if (m_viewSink) m_viewSink->AddRef();
    }
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
    // The view's extent is the object's: both interfaces report m_extent, whatever the index or
    // target device.
    return GetExtent(aspect, size);
  }
  STDMETHODIMP GetRect(DWORD, LPRECTL) override { return E_NOTIMPL; }
  // Promises an opaque, solid background. An OnDraw in T must therefore paint the whole rectangle,
  // as the default does, or whatever lay beneath may show through.
  STDMETHODIMP GetViewStatus(DWORD* status) override {
    if (!status) return E_POINTER;
    *status = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
    return S_OK;
  }
  STDMETHODIMP QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT point, LONG, DWORD* hit) override {
    if (!hit || !bounds) return E_POINTER;
    *hit = PtInRect(bounds, point) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
  }
  STDMETHODIMP QueryHitRect(DWORD, LPCRECT bounds, LPCRECT rect, LONG, DWORD* hit) override {
    if (!hit || !bounds || !rect) return E_POINTER;
    RECT common;
    *hit = IntersectRect(&common, bounds, rect) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
  }
  STDMETHODIMP GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) override {
    return E_NOTIMPL;
  }

  // IPersist, IPersistStreamInit: the control keeps nothing.
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = T::ClassId();
    return S_OK;
  }
  // S_FALSE means unchanged, which matches Load and Save leaving the stream untouched and
  // GetSizeMax answering 0 bytes.
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(LPSTREAM) override { return S_OK; }
  STDMETHODIMP Save(LPSTREAM, BOOL) override { return S_OK; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    size->QuadPart = 0;
    return S_OK;
  }
  STDMETHODIMP InitNew() override { return S_OK; }

  bool IsInPlaceActive() const { return m_inPlaceActive; }
  IOleClientSite* ClientSite() const { return m_clientSite; }

  // Hooks T may hide.
  HRESULT OnTranslateAccelerator(MSG*) { return S_FALSE; }
  void OnDraw(HDC dc, const RECT& rect) { FillRect(dc, &rect, GetSysColorBrush(COLOR_WINDOW)); }

 protected:
  // OLE extents are in HIMETRIC units, 2540 to the inch, so the default of 5080 is 2 inches each
  // way, or 192 pixels at 96 DPI.
  OleControlImpl() { m_extent.cx = m_extent.cy = 5080; }
  // T's part is already destroyed here, so Self() must not be used and the window cannot be taken
  // down. T has to call ReleaseContainer earlier; the pointers released here are then null
  // already.
  ~OleControlImpl() {
    if (m_clientSite) m_clientSite->Release();
    if (m_adviseHolder) m_adviseHolder->Release();
    if (m_viewSink) m_viewSink->Release();
  }

  // Releases what the container gave (the control's final release).
  void ReleaseContainer() {
    // Close needs T's window functions and tells the in-place site, so it precedes giving up the
    // client site.
    Close(OLECLOSE_NOSAVE);
    SetClientSite(nullptr);
  }

 private:
  // Valid only because T derives from OleControlImpl<T>; any other T would make the cast wrong.
  T* Self() { return static_cast<T*>(this); }

  // Brings the control to in-place active and, with `ui`, on to UI active. Each level is skipped
  // when already reached, so UIACTIVATE after SHOW runs just the second block and repeated verbs
  // do no harm.
  HRESULT InPlaceActivate(bool ui) {
    if (!m_clientSite) return E_UNEXPECTED;
    if (!m_inPlaceActive) {
      IOleInPlaceSite* site = nullptr;
      HRESULT hr = m_clientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site));
      if (FAILED(hr)) return hr;
      // Compared with S_OK rather than tested with FAILED(), because a site refuses with S_FALSE,
      // which is a success code.
      if (site->CanInPlaceActivate() != S_OK) {
        site->Release();
        return E_FAIL;
      }
      HWND parent = nullptr;
      site->GetWindow(&parent);
      IOleInPlaceFrame* frame = nullptr;
      IOleInPlaceUIWindow* uiWindow = nullptr;
      RECT position = {0, 0, 0, 0}, clip = {0, 0, 0, 0};
      OLEINPLACEFRAMEINFO info = {};
      info.cb = sizeof(info);
      hr = site->GetWindowContext(&frame, &uiWindow, &position, &clip, &info);
      // GetWindow's result is not checked; a parent still null stands for its failure. In that
      // case hr may be S_OK, so E_FAIL is returned instead.
      if (FAILED(hr) || !parent) {
        if (frame) frame->Release();
        if (uiWindow) uiWindow->Release();
        site->Release();
        return FAILED(hr) ? hr : E_FAIL;
      }
      site->OnInPlaceActivate();
      // The member takes over the reference from QueryInterface, so there is no AddRef. The state
      // is set before the window is created so that InPlaceDeactivate can undo it if creation
      // fails; with the flag still false it would return early.
      m_inPlaceSite = site;
      m_inPlaceActive = true;
      m_frame = frame;
      m_uiWindow = uiWindow;
      if (!Self()->CreateControlWindow(parent, position)) {
        // This also calls DestroyControlWindow, which must therefore cope with having no window.
        // UI activation has not happened yet, so UIDeactivate returns early and the frame pointers
        // are released here by hand.
        InPlaceDeactivate();
        if (m_frame) m_frame->Release();
        if (m_uiWindow) m_uiWindow->Release();
        m_frame = nullptr;
        m_uiWindow = nullptr;
        return E_FAIL;
      }
      ShowWindow(Self()->ControlWindow(), SW_SHOW);
    }
    if (ui && !m_uiActive) {
      // Set before the calls to the container, so a nested UI activation from one of them is not
      // run again. The focus moves last, when the container already knows the active object.
      m_uiActive = true;
      m_inPlaceSite->OnUIActivate();
      IOleInPlaceActiveObject* active = static_cast<IOleInPlaceActiveObject*>(this);
      if (m_frame) m_frame->SetActiveObject(active, nullptr);
      if (m_uiWindow) m_uiWindow->SetActiveObject(active, nullptr);
      if (HWND window = Self()->ControlWindow()) SetFocus(window);
    }
    return S_OK;
  }

  IOleClientSite* m_clientSite = nullptr;
  // Set and cleared together with m_inPlaceActive.
  IOleInPlaceSite* m_inPlaceSite = nullptr;
  IOleInPlaceFrame* m_frame = nullptr;
  IOleInPlaceUIWindow* m_uiWindow = nullptr;
  IOleAdviseHolder* m_adviseHolder = nullptr;
  IAdviseSink* m_viewSink = nullptr;
  DWORD m_viewAspects = 0;
  DWORD m_viewFlags = 0;
  SIZEL m_extent;
  bool m_inPlaceActive = false;
  // True only on top of m_inPlaceActive: it is set after in-place activation and cleared before
  // in-place deactivation.
  bool m_uiActive = false;
};

}  // namespace winkit
