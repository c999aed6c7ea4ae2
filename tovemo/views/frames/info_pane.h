// The common part of the category and album information panes: a window
// ("TovemoViewContainerWindow") hosting ui's HTML information view over a
// dispatch wrapper of the bound resource. A pane whose tab is not current
// only marks itself dirty and hands the resource to the view when its tab
// becomes current. The hosted view comes from the host's services
// (hosted_view.h); its Action events arrive through a connection point.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "hosted_view.h"
#include "resource_listener.h"
#include "view_messages.h"
#include "winkit/event_sink.h"
#include "winkit/window_impl.h"

namespace tovemo {

// What the panes share beside the resource type.
class InfoPaneBase : public winkit::WindowImpl<InfoPaneBase> {
 public:
  static winkit::WindowClassInfo ClassInfo() { return {L"TovemoViewContainerWindow", 0, COLOR_WINDOW + 1}; }
  static constexpr DISPID kActionEvent = 0x1F6;

  InfoPaneBase(ProgramHost& host, const IID& events, InfoViewKind kind, UINT pageId);
  ~InfoPaneBase() override;

  bool Active() const { return m_active; }
  bool Dirty() const { return m_dirty; }
  HWND HostWindow() const { return m_host; }
  IUnknown* View() const { return m_view; }
  IDispatch* ResourceDispatch() const { return m_dispatch; }

  // An Action event of the view (only while the view exists).
  virtual void OnViewAction(long action, const VARIANT* argument) = 0;

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 protected:
  // The dispatch wrapper of the resource type (UICreate*Dispatch).
  virtual HRESULT CreateDispatch(IDispatch** out) = 0;
  // put_category or put_album on the view with the wrapper.
  virtual HRESULT PutResource(IUnknown* view, IDispatch* dispatch) = 0;
  // The bound resource as the base interface, or null.
  virtual qvIBase* BoundResource() const = 0;
  // The shared OnResourceSet of the panes.
  void ApplyResource();

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetFocus(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnGetViewWindow(UINT, WPARAM, LPARAM, bool&) { return 0; }
  LRESULT OnActivateView(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDeactivateView(UINT, WPARAM, LPARAM, bool&);
  HRESULT OnActionEvent(DISPPARAMS* params);
  // Puts the bound resource into the wrapper's Handle.
  void SetDispatchHandle();
  // What the view is given: the wrapper, or null while nothing is bound, so
  // that the page says so instead of showing an empty resource.
  IDispatch* ShownDispatch() const;

  static const winkit::EventSink<InfoPaneBase>::Entry kEvents[];

  ProgramHost& m_programHost;
  InfoViewKind m_kind;
  UINT m_pageId;
  bool m_active = false;
  bool m_dirty = true;
  winkit::EventSink<InfoPaneBase> m_sink;
  IDispatch* m_dispatch = nullptr;
  HWND m_host = nullptr;
  IUnknown* m_view = nullptr;
};

template <class R>
class InfoPane : public InfoPaneBase, public ResourceListener<R> {
 public:
  InfoPane(ProgramHost& host, const IID& events, InfoViewKind kind, UINT pageId)
      : InfoPaneBase(host, events, kind, pageId), ResourceListener<R>(host) {}

  HWND GetWindow() override { return Handle(); }
  // The listener mixin first, then the pane's own map.
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    return this->ProcessRepositoryChange(window, message, wParam, lParam, result) ||
           InfoPaneBase::ProcessWindowMessage(window, message, wParam, lParam, result);
  }

 protected:
  void OnResourceSet() override { ApplyResource(); }
  // The resource was reloaded already; the page shows its counts, names and
  // cover, so it is loaded again (a pane out of sight catches up when shown).
  void OnResourceChanged(repos::IResourceDelta*) override { ApplyResource(); }
  qvIBase* BoundResource() const override { return this->Resource(); }
};

}  // namespace tovemo
