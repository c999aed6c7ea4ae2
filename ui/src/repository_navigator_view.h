// RepositoryNavigatorView: the tree of categories and albums. It aggregates
// one RepositoryView hosting the navigator page, keeps the selection and
// expand status the page reports through RepositoryNavigatorViewUI (the
// inner view's external dispatch, so the page reaches it as
// window.external next to IRepositoryViewUI), drives the page through
// named page functions and fires SelChange, ContextMenu and the page's
// Action. User-interface thread only.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <winkit/com_object.h>
#include <winkit/com_ptr.h>
#include <winkit/connection_points.h>
#include <winkit/dispatch_impl.h>
#include <winkit/event_sink.h>
#include <winkit/provide_class_info.h>

#include "aggregated_view.h"
#include "ui.h"

namespace ui {

class RepositoryNavigatorView;

// The navigator's half of window.external; made only by the navigator,
// which clears the owner at its final release.
class RepositoryNavigatorViewUI : public winkit::ComObjectRoot,
                                  public winkit::DispatchImpl<IRepositoryNavigatorViewUI,
                                                              &IID_IRepositoryNavigatorViewUI> {
 public:
  static constexpr bool kAllowsAggregation = false;
  static const winkit::InterfaceEntry* Interfaces();
  static RepositoryNavigatorViewUI* Create();

  void SetOwner(RepositoryNavigatorView* owner) { m_owner = owner; }

  STDMETHODIMP notifySelChange(RepositorySelectionTypeEnum type, VARIANT id) override;
  STDMETHODIMP notifyExpandStatus(LONG status) override;

 protected:
  RepositoryNavigatorViewUI() = default;
  ~RepositoryNavigatorViewUI() = default;

 private:
  RepositoryNavigatorView* m_owner = nullptr;
};

class RepositoryNavigatorView
    : public winkit::ComObjectRoot,
      public winkit::DispatchImpl<IRepositoryNavigatorView, &IID_IRepositoryNavigatorView>,
      public winkit::ProvideClassInfo2Impl<&CLSID_RepositoryNavigatorView, &DIID__IRepositoryNavigatorViewEvents>,
      public winkit::ConnectionPointContainerImpl,
      public AggregatedView {
 public:
  static constexpr bool kAllowsAggregation = true;
  static constexpr DISPID kSelChangeEvent = 0x1F8;
  static const winkit::InterfaceEntry* Interfaces();

  HRESULT FinalConstruct();
  void FinalRelease();

  STDMETHODIMP get_URL(BSTR* out) override;
  STDMETHODIMP put_URL(BSTR value) override;
  STDMETHODIMP get_Repository(IRepositoryDispatch** out) override;
  STDMETHODIMP put_Repository(IRepositoryDispatch* value) override;
  STDMETHODIMP get_RepositoryHost(BSTR* out) override;
  STDMETHODIMP put_RepositoryHost(BSTR value) override;
  STDMETHODIMP Load() override;
  STDMETHODIMP get_SelectionType(RepositorySelectionTypeEnum* out) override;
  STDMETHODIMP get_CurrentCategoryId(LONGLONG* out) override;
  STDMETHODIMP get_CurrentCategory(ICategoryDispatch** out) override;
  STDMETHODIMP get_CurrentAlbumId(LONGLONG* out) override;
  STDMETHODIMP get_CurrentAlbum(IAlbumDispatch** out) override;
  STDMETHODIMP SelectCategory(LONGLONG id) override;
  STDMETHODIMP SelectAlbum(LONGLONG id) override;
  STDMETHODIMP Rename() override;
  STDMETHODIMP get_ExpandStatus(LONG* out) override;
  STDMETHODIMP IsCategoryExpanded(LONGLONG id, VARIANT_BOOL* expanded) override;
  STDMETHODIMP ExpandCategory(LONGLONG id, VARIANT_BOOL expand) override;
  STDMETHODIMP ExpandAllCategories(VARIANT_BOOL expand) override;

  // From the page, through RepositoryNavigatorViewUI.
  void UpdateSelection(RepositorySelectionTypeEnum type, const VARIANT& id);
  void SetExpandStatus(LONG status) { m_expandStatus = status; }

  HRESULT OnInnerAction(DISPPARAMS* params);
  HRESULT OnInnerContextMenu(DISPPARAMS* params);

 protected:
  RepositoryNavigatorView();
  ~RepositoryNavigatorView();

 private:
  bool OnUiThread() const { return GetCurrentThreadId() == m_thread; }
  HRESULT CallWithId(const wchar_t* name, LONGLONG id, const VARIANT* extra, VARIANT* result);
  // The id of the right-clicked element from "func_get_album_id" or
  // "func_get_category_id": S_OK and the id, S_FALSE when the page gave no
  // text, a failure when the call failed.
  HRESULT AskElementId(const wchar_t* name, IDispatch* element, LONGLONG* id);
  void FireContextMenu(LONG x, LONG y, LONG type, LONGLONG id);
  template <class I>
  HRESULT CurrentResource(LONGLONG id, bool album, REFIID iid, I** out);

  static const winkit::EventSink<RepositoryNavigatorView>::Entry kInnerEvents[];

  DWORD m_thread;
  winkit::ComPtr<RepositoryNavigatorViewUI> m_ui;
  winkit::ConnectionPoint m_events;
  winkit::EventSink<RepositoryNavigatorView> m_innerSink;
  RepositorySelectionTypeEnum m_selectionType = _RepositorySelection_None;
  LONGLONG m_currentCategoryId = -1;
  LONGLONG m_currentAlbumId = -1;
  LONG m_expandStatus = 0;
};

}  // namespace ui
