/*
 * Serves as the page's window.external. Scripts reach its own members and, through the same
 * object, those of an optional external dispatch that GetIDsOfNames and Invoke bring in. The view
 * fills in the repository, host and external dispatch, and reads back the change callback the page
 * stored. Actions go to the owning view by a raw pointer that the view clears when its window
 * ends. The image methods all build their URLs from the current host through BuildImageUrl.
 */
#include "repository_view_ui.h"

#include <new>

#include <winkit/com_ptr.h>

#include "image_url.h"
#include "repository_view.h"

namespace ui {

const winkit::InterfaceEntry* RepositoryViewUI::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<RepositoryViewUI, IRepositoryViewUI>(IID_IRepositoryViewUI),
      winkit::Interface<RepositoryViewUI, IRepositoryViewUI>(IID_IDispatch),
      winkit::EndOfInterfaces()};
  return list;
}

// Returns the object with one reference that belongs to the caller, who must adopt it and not add
// another, as RepositoryView does. Null means out of memory.
RepositoryViewUI* RepositoryViewUI::Create() {
  winkit::ComObject<RepositoryViewUI>* object = new (std::nothrow) winkit::ComObject<RepositoryViewUI>();
  if (!object) return nullptr;
  object->AddRef();
  return object;
}

RepositoryViewUI::RepositoryViewUI() : m_host(SysAllocString(L"")) {}

RepositoryViewUI::~RepositoryViewUI() { SysFreeString(m_host); }

void RepositoryViewUI::FinalRelease() {
  m_external.Reset();
  m_repository.Reset();
  ClearCallback();
}

void RepositoryViewUI::SetExternalDispatch(IDispatch* external) { m_external = winkit::ComPtr<IDispatch>(external); }

void RepositoryViewUI::SetRepository(IRepositoryDispatch* repository) {
  m_repository = winkit::ComPtr<IRepositoryDispatch>(repository);
}

// Copies before freeing, so a failure keeps the old host. SysStringLen of null is 0, so a null
// host is stored as an empty text.
HRESULT RepositoryViewUI::SetRepositoryHost(BSTR host) {
  BSTR copy = SysAllocStringLen(host, SysStringLen(host));
  if (!copy) return E_OUTOFMEMORY;
  SysFreeString(m_host);
  m_host = copy;
  return S_OK;
}

// The page's function can keep the page alive, and the page this object. The view calls this when
// its window ends to break such a circle, which FinalRelease alone would never get to.
void RepositoryViewUI::ClearCallback() { m_callback.Reset(); }

// Own names win; only a name unknown here is looked up in the external dispatch. The navigator
// page's notifySelChange gets its id this way.
STDMETHODIMP RepositoryViewUI::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) {
  HRESULT hr = Dispatch::GetIDsOfNames(iid, names, count, locale, ids);
  if (hr == DISP_E_UNKNOWNNAME && m_external) hr = m_external->GetIDsOfNames(iid, names, count, locale, ids);
  return hr;
}

STDMETHODIMP RepositoryViewUI::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                      VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  // The id does not tell which object it came from, so the external dispatch is asked first and an
  // id both know goes to it. Only the two "no such member" answers fall through to the own
  // members; other results, failures included, are final.
  if (m_external) {
    winkit::ComPtr<IDispatch> external = m_external;  // the call may replace the field
    HRESULT hr = external->Invoke(id, iid, locale, flags, params, result, exception, argError);
    external.Reset();
    if (hr != DISP_E_MEMBERNOTFOUND && hr != TYPE_E_ELEMENTNOTFOUND) return hr;
  }
  return Dispatch::Invoke(id, iid, locale, flags, params, result, exception, argError);
}

STDMETHODIMP RepositoryViewUI::get_Repository(IDispatch** out) {
  if (!out) return E_POINTER;
  *out = winkit::ComPtr<IRepositoryDispatch>(m_repository).Detach();
  return S_OK;
}

STDMETHODIMP RepositoryViewUI::get_RepositoryHost(BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(m_host, SysStringLen(m_host));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Without a callback the result is still VT_DISPATCH, with a null pointer.
STDMETHODIMP RepositoryViewUI::get_onRepositoryChange(VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  out->vt = VT_DISPATCH;
  out->pdispVal = winkit::ComPtr<IDispatch>(m_callback).Detach();
  return S_OK;
}

// Empty and null, a script's undefined and null, remove the callback. An object replaces it and is
// kept by reference; another type is refused and leaves the current callback in place.
STDMETHODIMP RepositoryViewUI::put_onRepositoryChange(VARIANT value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      ClearCallback();
      return S_OK;
    case VT_DISPATCH:
      m_callback = winkit::ComPtr<IDispatch>(value.pdispVal);
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// S_FALSE tells the page that no view is attached. The VARIANTs are passed on by pointer, so the
// sinks work on the caller's own.
STDMETHODIMP RepositoryViewUI::notifyAction(LONG actionId, VARIANT* arg1, VARIANT* arg2) {
  if (!m_owner) return S_FALSE;
  return m_owner->FireAction(actionId, arg1, arg2);
}

// Named sizes are told apart by the suffix for the type alone, so no SIZE is passed. The four
// cover methods below only fix the type.
STDMETHODIMP RepositoryViewUI::getAlbumCoverUrl(VARIANT id, AlbumCoverTypeEnum type, BSTR* url) {
  return BuildImageUrl(m_host, ImageOwner::kAlbum, id, ImageSuffix(ImageOwner::kAlbum, static_cast<long>(type)),
                       nullptr, url);
}

STDMETHODIMP RepositoryViewUI::getCustomAlbumCoverUrl(VARIANT id, ULONG width, ULONG height, BSTR* url) {
  // Custom sizes pass the wanted width and height beside the suffix. SIZE holds signed LONGs, so
  // values keep their meaning up to 2147483647.
  SIZE size = {static_cast<LONG>(width), static_cast<LONG>(height)};
  return BuildImageUrl(m_host, ImageOwner::kAlbum, id, CustomImageSuffix(ImageOwner::kAlbum, false), &size, url);
}

STDMETHODIMP RepositoryViewUI::getLargeAlbumCoverUrl(VARIANT id, BSTR* url) {
  return getAlbumCoverUrl(id, _AlbumCover_Large, url);
}

STDMETHODIMP RepositoryViewUI::getMediumAlbumCoverUrl(VARIANT id, BSTR* url) {
  return getAlbumCoverUrl(id, _AlbumCover_Medium, url);
}

STDMETHODIMP RepositoryViewUI::getSmallAlbumCoverUrl(VARIANT id, BSTR* url) {
  return getAlbumCoverUrl(id, _AlbumCover_Small, url);
}

STDMETHODIMP RepositoryViewUI::getTinyAlbumCoverUrl(VARIANT id, BSTR* url) {
  return getAlbumCoverUrl(id, _AlbumCover_Tiny, url);
}

STDMETHODIMP RepositoryViewUI::getPictureImageUrl(VARIANT id, PictureImageTypeEnum type, BSTR* url) {
  return BuildImageUrl(m_host, ImageOwner::kPicture, id,
                       ImageSuffix(ImageOwner::kPicture, static_cast<long>(type)), nullptr, url);
}

STDMETHODIMP RepositoryViewUI::getCustomPictureImageUrl(VARIANT id, ULONG width, ULONG height, BSTR* url) {
  SIZE size = {static_cast<LONG>(width), static_cast<LONG>(height)};
  return BuildImageUrl(m_host, ImageOwner::kPicture, id, CustomImageSuffix(ImageOwner::kPicture, false), &size,
                       url);
}

// Differs from getCustomPictureImageUrl only in the flag given to CustomImageSuffix.
STDMETHODIMP RepositoryViewUI::getCustomPictureImageUrl2(VARIANT id, ULONG width, ULONG height, BSTR* url) {
  SIZE size = {static_cast<LONG>(width), static_cast<LONG>(height)};
  return BuildImageUrl(m_host, ImageOwner::kPicture, id, CustomImageSuffix(ImageOwner::kPicture, true), &size, url);
}

// This and the methods after it fix the type for getPictureImageUrl, so a change to how picture
// URLs are built belongs there.
STDMETHODIMP RepositoryViewUI::getNormalPictureImageUrl(VARIANT id, BSTR* url) {
  return getPictureImageUrl(id, _PictureImage_Normal, url);
}

STDMETHODIMP RepositoryViewUI::getSmallNormalPictureImageUrl(VARIANT id, BSTR* url) {
  return getPictureImageUrl(id, _PictureImage_SmallNormal, url);
}

STDMETHODIMP RepositoryViewUI::getThumbnailPictureImageUrl(VARIANT id, BSTR* url) {
  return getPictureImageUrl(id, _PictureImage_Thumbnail, url);
}

STDMETHODIMP RepositoryViewUI::getSmallThumbnailPictureImageUrl(VARIANT id, BSTR* url) {
  return getPictureImageUrl(id, _PictureImage_SmallThumbnail, url);
}

STDMETHODIMP RepositoryViewUI::getFullPictureImageUrl(VARIANT id, BSTR* url) {
  return getPictureImageUrl(id, _PictureImage_Full, url);
}

STDMETHODIMP RepositoryViewUI::getOriginalPictureImageUrl(VARIANT id, BSTR* url) {
  return getPictureImageUrl(id, _PictureImage_Original, url);
}

}  // namespace ui
