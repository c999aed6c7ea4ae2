/*
 * Keeps a hosted HTML view in step with the bound resource. OnCreate makes the dispatch wrapper,
 * then the view, then the event connection. ApplyResource writes the resource into the wrapper
 * and, in an active pane, gives the wrapper to the view; an inactive pane is marked dirty and
 * OnActivateView catches up. Action events pass through OnActionEvent to the derived pane's
 * OnViewAction.
 */
#include "info_pane.h"

#include "ui.h"
#include "winkit/message_map.h"

namespace tovemo {
namespace {

// The Handle of a ui dispatch wrapper (IBaseDispatch, dispid 1).
HRESULT PutHandle(IDispatch* dispatch, qvIBase* resource) {
  if (!dispatch) return E_POINTER;
  IBaseDispatch* base = nullptr;
  HRESULT hr = dispatch->QueryInterface(IID_IBaseDispatch, reinterpret_cast<void**>(&base));
  if (FAILED(hr)) return hr;
  // The reference from QueryInterface is held only for this one call and released whatever it
  // returns.
  hr = base->put_Handle(resource);
  base->Release();
  return hr;
}

}  // namespace

const winkit::EventSink<InfoPaneBase>::Entry InfoPaneBase::kEvents[] = {
    {InfoPaneBase::kActionEvent, &InfoPaneBase::OnActionEvent},
};

// The last argument of the sink is the number of entries in kEvents, so an event added to that
// table needs this count raised with it.
InfoPaneBase::InfoPaneBase(ProgramHost& host, const IID& events, InfoViewKind kind, UINT pageId)
    : m_programHost(host), m_kind(kind), m_pageId(pageId), m_sink(this, events, kEvents, 1) {}

InfoPaneBase::~InfoPaneBase() {
  m_sink.Unadvise();
  // Does the work for a pane that still holds its objects here. OnDestroy sets both pointers to
  // null, so neither is released twice.
  if (m_view) m_view->Release();
  if (m_dispatch) m_dispatch->Release();
}

void InfoPaneBase::SetDispatchHandle() {
  if (m_dispatch) KEL::CheckResult(PutHandle(m_dispatch, BoundResource()));
}

IDispatch* InfoPaneBase::ShownDispatch() const { return BoundResource() ? m_dispatch : nullptr; }

void InfoPaneBase::ApplyResource() {
  // The wrapper is updated in an inactive pane as well, so that it already holds the current
  // resource when OnActivateView hands it to the view.
  SetDispatchHandle();
  if (m_active) {
    if (m_view) PutResource(m_view, ShownDispatch());
  } else {
    m_dirty = true;
  }
}

LRESULT InfoPaneBase::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  if (FAILED(CreateDispatch(&m_dispatch)) || !m_dispatch) return -1;
  HostedViewRequest request = {m_kind, m_pageId, m_hwnd, 1};
  if (FAILED(MakeInfoView(m_programHost, request, &m_host, &m_view))) return -1;
  // The sink connects to the view, so it can only come after MakeInfoView has delivered one.
  if (FAILED(m_sink.Advise(m_view))) return -1;
  return 0;
}

LRESULT InfoPaneBase::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  // Disconnects while the view is still held, as the connection belongs to it.
  m_sink.Unadvise();
  if (m_view) {
    m_view->Release();
    m_view = nullptr;
  }
  if (m_dispatch) {
    m_dispatch->Release();
    m_dispatch = nullptr;
  }
  m_host = nullptr;
  // Marks the message as not handled, so that processing of WM_DESTROY goes on after this cleanup.
  handled = false;
  return 0;
}

LRESULT InfoPaneBase::OnSize(UINT, WPARAM, LPARAM lParam, bool&) {
  if (m_host) MoveWindow(m_host, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
  return 0;
}

LRESULT InfoPaneBase::OnEraseBackground(UINT, WPARAM, LPARAM, bool& handled) {
  // The host window is sized to the whole client area, so erasing behind it would only flicker.
  if (m_host) return 1;
  handled = false;
  return 0;
}

LRESULT InfoPaneBase::OnSetFocus(UINT, WPARAM, LPARAM, bool&) {
  if (m_host) SetFocus(m_host);
  return 0;
}

LRESULT InfoPaneBase::OnActivateView(UINT, WPARAM, LPARAM, bool&) {
  m_active = true;
  // The flag starts as true, so the first activation fills the view. A later activation without a
  // change in between leaves the page as it is.
  if (m_dirty) {
    if (m_view) PutResource(m_view, ShownDispatch());
    m_dirty = false;
  }
  return 0;
}

LRESULT InfoPaneBase::OnDeactivateView(UINT, WPARAM, LPARAM, bool&) {
  m_active = false;
  return 0;
}

HRESULT InfoPaneBase::OnActionEvent(DISPPARAMS* params) {
  if (!m_view) return S_OK;
  const VARIANT* action = winkit::EventArgument(params, 0);
  if (!action) return S_OK;
  VARIANT value;
  VariantInit(&value);
  // Accepts any type that converts to a long, so a string "3" arrives as 3; an action that does
  // not convert is ignored. A VT_I4 value owns nothing and needs no clearing.
  if (FAILED(VariantChangeType(&value, const_cast<VARIANT*>(action), 0, VT_I4))) return S_OK;
  const VARIANT* argument = winkit::EventArgument(params, 1);
  // Unwraps one level of reference, so that OnViewAction sees the value itself; a missing argument
  // is passed on as null.
  if (argument && argument->vt == (VT_BYREF | VT_VARIANT)) argument = argument->pvarVal;
  OnViewAction(value.lVal, argument);
  return S_OK;
}

bool InfoPaneBase::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<InfoPaneBase> map[] = {
      winkit::OnMessage(WM_CREATE, &InfoPaneBase::OnCreate),
      winkit::OnMessage(WM_DESTROY, &InfoPaneBase::OnDestroy),
      winkit::OnMessage(WM_SIZE, &InfoPaneBase::OnSize),
      winkit::OnMessage(WM_ERASEBKGND, &InfoPaneBase::OnEraseBackground),
      winkit::OnMessage(WM_SETFOCUS, &InfoPaneBase::OnSetFocus),
      winkit::OnMessage(WM_GETVIEWWINDOW, &InfoPaneBase::OnGetViewWindow),
      winkit::OnMessage(WM_ACTIVATEVIEW, &InfoPaneBase::OnActivateView),
      winkit::OnMessage(WM_DEACTIVATEVIEW, &InfoPaneBase::OnDeactivateView),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

}  // namespace tovemo
