#include "album_dispatch.h"

#include "category_dispatch.h"
#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "winkit/com_ptr.h"

namespace ui {

const winkit::InterfaceEntry* AlbumDispatch::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<AlbumDispatch, IAlbumDispatch>(IID_IDispatch),
      winkit::Interface<AlbumDispatch, IAlbumDispatch>(IID_IAlbumDispatch),
      winkit::Interface<AlbumDispatch, IAlbumDispatch>(IID_IResourceDispatch),
      winkit::Interface<AlbumDispatch, IAlbumDispatch>(IID_IBaseDispatch),
      winkit::Interface<AlbumDispatch, ISupportErrorInfo>(IID_ISupportErrorInfo),
      winkit::EndOfInterfaces()};
  return list;
}

HRESULT PathText(IPath* path, BSTR* out) {
  if (!path) return S_FALSE;
  Utf8String text;
  qvresult rv = path->GetNativeString(text.Ptr());
  if (KEL_FAILED(rv)) return rv;
  return BstrFromUtf8(text.Get(), out);
}

STDMETHODIMP AlbumDispatch::get_categoryId(BSTR* out) {
  return GetIdText(m_object, &repos::IAlbum::GetCategoryId, out);
}

STDMETHODIMP AlbumDispatch::put_categoryId(VARIANT value) {
  if (!m_object) return S_FALSE;
  int64 id;
  HRESULT hr = VariantToId(value, &id);
  if (FAILED(hr)) return hr;
  return Done(m_object->SetCategoryId(id));
}

STDMETHODIMP AlbumDispatch::get_category(IDispatch** out) {
  return GetWrapped<CategoryDispatch>(m_object, &repos::IAlbum::GetCategory, out);
}

// The album moves to the category that another category wrapper holds.
STDMETHODIMP AlbumDispatch::put_category(IDispatch* value) {
  if (!m_object) return S_FALSE;
  if (!value) return E_INVALIDARG;
  winkit::ComPtr<ICategoryDispatch> wrapper;
  HRESULT hr = value->QueryInterface(IID_ICategoryDispatch, wrapper.ReceiveVoid());
  if (FAILED(hr)) return hr;
  if (!wrapper) return E_NOINTERFACE;
  void* handle = nullptr;
  hr = wrapper->get_Handle(&handle);
  wrapper.Reset();
  if (FAILED(hr)) return hr;
  // A wrapper with nothing attached answers S_FALSE and null.
  if (!handle) return E_INVALIDARG;
  auto category = kelcore::InterfacePtr<repos::ICategory>::Adopt(static_cast<repos::ICategory*>(handle));
  int64 id = -1;
  qvresult rv = category->GetId(&id);
  category.Reset();
  if (KEL_FAILED(rv)) return rv;
  return Done(m_object->SetCategoryId(id));
}

STDMETHODIMP AlbumDispatch::get_location(BSTR* out) {
  HRESULT hr = BeginGet<BSTR>(out, nullptr, m_object);
  if (hr != S_OK) return hr;
  kelcore::InterfacePtr<IPath> path;
  qvresult rv = m_object->GetLocation(path.Receive());
  if (KEL_FAILED(rv)) return rv;
  return PathText(path.Get(), out);
}

STDMETHODIMP AlbumDispatch::get_locationValid(VARIANT_BOOL* out) {
  return GetBool(m_object, &repos::IAlbum::IsLocationValid, out);
}

STDMETHODIMP AlbumDispatch::get_createTime(DATE* out) {
  return GetDate(m_object, &repos::IAlbum::GetCreateTime, out);
}

STDMETHODIMP AlbumDispatch::get_modifiedTime(DATE* out) {
  return GetDate(m_object, &repos::IAlbum::GetModifiedTime, out);
}

STDMETHODIMP AlbumDispatch::get_sortMethod(AlbumSortMethodEnum* out) {
  return GetNumber<AlbumSortMethodEnum>(m_object, &repos::IAlbum::GetSortMethod, out);
}

STDMETHODIMP AlbumDispatch::put_sortMethod(AlbumSortMethodEnum value) {
  return m_object ? Done(m_object->SetSortMethod(int32(value))) : S_FALSE;
}

STDMETHODIMP AlbumDispatch::get_sortDirection(AlbumSortDirectionEnum* out) {
  return GetNumber<AlbumSortDirectionEnum>(m_object, &repos::IAlbum::GetSortDirection, out);
}

STDMETHODIMP AlbumDispatch::put_sortDirection(AlbumSortDirectionEnum value) {
  return m_object ? Done(m_object->SetSortDirection(int32(value))) : S_FALSE;
}

STDMETHODIMP AlbumDispatch::get_hasCover(VARIANT_BOOL* out) {
  return GetBool(m_object, &repos::IAlbum::HasCover, out);
}

HRESULT AlbumDispatch::CountPictures(uint32 pictures, ULONG* out) {
  HRESULT hr = BeginGet<ULONG>(out, 0, m_object);
  if (hr != S_OK) return hr;
  uint32 count = 0;
  qvresult rv = m_object->GetPictureCount(pictures, &count);
  if (KEL_FAILED(rv)) return rv;
  *out = count;
  return S_OK;
}

STDMETHODIMP AlbumDispatch::get_pictureCount(ULONG* out) { return CountPictures(repos::kPicturesAll, out); }

STDMETHODIMP AlbumDispatch::get_sharedPictureCount(ULONG* out) {
  return CountPictures(repos::kPicturesShared, out);
}

STDMETHODIMP AlbumDispatch::get_unsharedPictureCount(ULONG* out) {
  return CountPictures(repos::kPicturesUnshared, out);
}

}  // namespace ui
