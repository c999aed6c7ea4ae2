// CategoryInfoView, AlbumInfoView and PictureInfoView: one category, album
// or picture of the repository shown by a page. Each aggregates one
// RepositoryView, which owns the window, the document and the page calls,
// and adds the shown object, handed to the page through "func_load"; the
// inner view's events come out as the control's own. User-interface
// thread only: members called from another thread answer RPC_E_WRONG_THREAD.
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

// T is the derived control itself, so the base can reach its static members and ReleaseShown()
// without virtual calls. T has to supply kInnerEvents, kInnerEventCount and a ReleaseShown() that
// drops the shown object. The ids come as pointers because a GUID value cannot be a template
// argument here.
template <class T, class I, const IID* Iid, const CLSID* Clsid, const IID* Events>
class InfoView : public winkit::ComObjectRoot,
                 public winkit::DispatchImpl<I, Iid>,
                 public winkit::ProvideClassInfo2Impl<Clsid, Events>,
                 public winkit::ConnectionPointContainerImpl,
                 public AggregatedView {
 public:
  static constexpr bool kAllowsAggregation = true;

  HRESULT FinalConstruct() {
    // The inner view gets the controlling unknown and not this object's own, so that when the
    // control is itself aggregated, the outermost object is the identity for both.
    HRESULT hr = CreateInner(this->ControllingUnknown());
    if (FAILED(hr)) return hr;
    // Without the connection the control still shows its page.
    m_innerSink.Advise(m_inner.Get());
    return S_OK;
  }
  void FinalRelease() {
    // Done here and not in ~InfoView, because by then the T part and its pointer are already
    // destroyed. The sink is disconnected before ReleaseInner(), while the inner view it is
    // connected to still exists.
    static_cast<T*>(this)->ReleaseShown();
    m_innerSink.Unadvise();
    ReleaseInner();
  }

  STDMETHODIMP get_URL(BSTR* out) override { return OnUiThread() ? GetUrl(out) : RPC_E_WRONG_THREAD; }
  // Virtual through the interface, so PictureInfoView can replace it with a setter of its own.
  STDMETHODIMP put_URL(BSTR value) override { return OnUiThread() ? PutUrl(value) : RPC_E_WRONG_THREAD; }
  STDMETHODIMP get_Repository(IRepositoryDispatch** out) override {
    return OnUiThread() ? GetRepository(out) : RPC_E_WRONG_THREAD;
  }
  STDMETHODIMP put_Repository(IRepositoryDispatch* value) override {
    return OnUiThread() ? PutRepository(value) : RPC_E_WRONG_THREAD;
  }
  STDMETHODIMP get_RepositoryHost(BSTR* out) override {
    return OnUiThread() ? GetRepositoryHost(out) : RPC_E_WRONG_THREAD;
  }
  STDMETHODIMP put_RepositoryHost(BSTR value) override {
    return OnUiThread() ? PutRepositoryHost(value) : RPC_E_WRONG_THREAD;
  }

  // The inner view's parameters are fired again from this control's connection point, with the
  // controlling unknown handed along, so sinks connect to the control and not to the inner view.
  HRESULT OnInnerAction(DISPPARAMS* params) { return RefireAction(m_events, this->ControllingUnknown(), params); }

 protected:
  // The constructing thread becomes the one OnUiThread() accepts. The event table and its count
  // are statics of T, so they can be used although T's own members are not built yet.
  InfoView()
      : m_thread(GetCurrentThreadId()),
        m_events(this, *Events),
        m_innerSink(static_cast<T*>(this), DIID__IRepositoryViewEvents, T::kInnerEvents, T::kInnerEventCount) {
    AddConnectionPoint(&m_events);
  }
  ~InfoView() { m_events.ReleaseSinks(); }

  bool OnUiThread() const { return GetCurrentThreadId() == m_thread; }

  // "func_load" with the object (null allowed) as VT_DISPATCH.
  HRESULT LoadObject(IDispatch* object) {
    // The VARIANT borrows the pointer and is not cleared. The reference in `held` keeps the object
    // alive for the whole page call, even if the caller's own reference goes away meanwhile.
    VARIANT argument;
    argument.vt = VT_DISPATCH;
    argument.pdispVal = object;
    winkit::ComPtr<IDispatch> held(object);
    return LoadIntoPage(argument);
  }

  DWORD m_thread;
  winkit::ConnectionPoint m_events;
  winkit::EventSink<T> m_innerSink;
};

class CategoryInfoView : public InfoView<CategoryInfoView, ICategoryInfoView, &IID_ICategoryInfoView,
                                         &CLSID_CategoryInfoView, &DIID__ICategoryInfoViewEvents> {
 public:
  static const winkit::InterfaceEntry* Interfaces();
  // InfoView's constructor hands this table to the inner sink together with kInnerEventCount, so
  // the count has to agree with the entries.
  static const winkit::EventSink<CategoryInfoView>::Entry kInnerEvents[];
  static const size_t kInnerEventCount;

  STDMETHODIMP get_category(ICategoryDispatch** out) override;
  STDMETHODIMP put_category(ICategoryDispatch* value) override;
  // Called by InfoView::FinalRelease() before the inner view is let go.
  void ReleaseShown() { m_category.Reset(); }

 private:
  winkit::ComPtr<ICategoryDispatch> m_category;
};

class AlbumInfoView : public InfoView<AlbumInfoView, IAlbumInfoView, &IID_IAlbumInfoView, &CLSID_AlbumInfoView,
                                      &DIID__IAlbumInfoViewEvents> {
 public:
  static const winkit::InterfaceEntry* Interfaces();
  static const winkit::EventSink<AlbumInfoView>::Entry kInnerEvents[];
  static const size_t kInnerEventCount;

  STDMETHODIMP get_album(IAlbumDispatch** out) override;
  STDMETHODIMP put_album(IAlbumDispatch* value) override;
  void ReleaseShown() { m_album.Reset(); }

 private:
  winkit::ComPtr<IAlbumDispatch> m_album;
};

class PictureInfoView : public InfoView<PictureInfoView, IPictureInfoView, &IID_IPictureInfoView,
                                        &CLSID_PictureInfoView, &DIID__IPictureInfoViewEvents> {
 public:
  static const winkit::InterfaceEntry* Interfaces();
  static const winkit::EventSink<PictureInfoView>::Entry kInnerEvents[];
  static const size_t kInnerEventCount;

  STDMETHODIMP put_URL(BSTR value) override;
  STDMETHODIMP get_AlbumPictureType(ULONG* out) override;
  STDMETHODIMP put_AlbumPictureType(ULONG value) override;
  STDMETHODIMP get_picture(IPictureDispatch** out) override;
  STDMETHODIMP put_picture(IPictureDispatch* value) override;
  void ReleaseShown() { m_picture.Reset(); }

  // Only the picture view declares a handler for the inner context menu, beside the
  // OnInnerAction() it inherits.
  HRESULT OnInnerContextMenu(DISPPARAMS* params);

 private:
  HRESULT HandPictureTypeToPage();

  winkit::ComPtr<IPictureDispatch> m_picture;
  bool m_pictureGiven = false;
  ULONG m_albumPictureType = 3;  // _AlbumPicture_All
};

}  // namespace ui
