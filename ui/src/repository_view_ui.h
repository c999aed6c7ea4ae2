// RepositoryViewUI: the page's window.external of a RepositoryView. It
// answers IRepositoryViewUI (DISPIDs from 0x10001) and hands every other
// name to the view's external dispatch, which is asked first on Invoke.
// Made only by the view; the view clears the owner when its window goes.
#pragma once

#include <windows.h>

#include <winkit/com_object.h>
#include <winkit/com_ptr.h>
#include <winkit/dispatch_impl.h>

#include "ui.h"

namespace ui {

class RepositoryView;

class RepositoryViewUI : public winkit::ComObjectRoot,
                         public winkit::DispatchImpl<IRepositoryViewUI, &IID_IRepositoryViewUI> {
 public:
  static constexpr bool kAllowsAggregation = false;
  static const winkit::InterfaceEntry* Interfaces();

  // A new object with one reference.
  static RepositoryViewUI* Create();

  void SetOwner(RepositoryView* owner) { m_owner = owner; }
  void SetExternalDispatch(IDispatch* external);
  void SetRepository(IRepositoryDispatch* repository);
  HRESULT SetRepositoryHost(BSTR host);
  // The page's repository-change callback (not AddRef'd), or null.
  IDispatch* Callback() const { return m_callback.Get(); }
  void ClearCallback();

  // IDispatch: names of the external dispatch as well.
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override;

  // IRepositoryViewUI
  STDMETHODIMP get_Repository(IDispatch** out) override;
  STDMETHODIMP get_RepositoryHost(BSTR* out) override;
  STDMETHODIMP get_onRepositoryChange(VARIANT* out) override;
  STDMETHODIMP put_onRepositoryChange(VARIANT value) override;
  STDMETHODIMP notifyAction(LONG actionId, VARIANT* arg1, VARIANT* arg2) override;
  STDMETHODIMP getAlbumCoverUrl(VARIANT id, AlbumCoverTypeEnum type, BSTR* url) override;
  STDMETHODIMP getCustomAlbumCoverUrl(VARIANT id, ULONG width, ULONG height, BSTR* url) override;
  STDMETHODIMP getLargeAlbumCoverUrl(VARIANT id, BSTR* url) override;
  STDMETHODIMP getMediumAlbumCoverUrl(VARIANT id, BSTR* url) override;
  STDMETHODIMP getSmallAlbumCoverUrl(VARIANT id, BSTR* url) override;
  STDMETHODIMP getTinyAlbumCoverUrl(VARIANT id, BSTR* url) override;
  STDMETHODIMP getPictureImageUrl(VARIANT id, PictureImageTypeEnum type, BSTR* url) override;
  STDMETHODIMP getCustomPictureImageUrl(VARIANT id, ULONG width, ULONG height, BSTR* url) override;
  STDMETHODIMP getCustomPictureImageUrl2(VARIANT id, ULONG width, ULONG height, BSTR* url) override;
  STDMETHODIMP getNormalPictureImageUrl(VARIANT id, BSTR* url) override;
  STDMETHODIMP getSmallNormalPictureImageUrl(VARIANT id, BSTR* url) override;
  STDMETHODIMP getThumbnailPictureImageUrl(VARIANT id, BSTR* url) override;
  STDMETHODIMP getSmallThumbnailPictureImageUrl(VARIANT id, BSTR* url) override;
  STDMETHODIMP getFullPictureImageUrl(VARIANT id, BSTR* url) override;
  STDMETHODIMP getOriginalPictureImageUrl(VARIANT id, BSTR* url) override;

 protected:
  RepositoryViewUI();
  ~RepositoryViewUI();
  void FinalRelease();

 private:
  typedef winkit::DispatchImpl<IRepositoryViewUI, &IID_IRepositoryViewUI> Dispatch;

  RepositoryView* m_owner = nullptr;  // not counted
  winkit::ComPtr<IDispatch> m_external;
  winkit::ComPtr<IRepositoryDispatch> m_repository;
  BSTR m_host;
  winkit::ComPtr<IDispatch> m_callback;
};

}  // namespace ui
