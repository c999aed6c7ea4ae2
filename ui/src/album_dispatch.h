// AlbumDispatch: an album of the repository for scripts and for the main
// program.
#pragma once

#include <winkit/support_error_info.h>

#include "resource_dispatch.h"

namespace ui {

class AlbumDispatch
    : public ResourceDispatchImpl<AlbumDispatch, IAlbumDispatch, &IID_IAlbumDispatch, repos::IAlbum>,
      public winkit::SupportErrorInfoImpl<&IID_IAlbumDispatch> {
 public:
  static const winkit::InterfaceEntry* Interfaces();

  STDMETHODIMP get_categoryId(BSTR* out) override;
  STDMETHODIMP put_categoryId(VARIANT value) override;
  STDMETHODIMP get_category(IDispatch** out) override;
  STDMETHODIMP put_category(IDispatch* value) override;
  STDMETHODIMP get_location(BSTR* out) override;
  STDMETHODIMP get_locationValid(VARIANT_BOOL* out) override;
  STDMETHODIMP get_createTime(DATE* out) override;
  STDMETHODIMP get_modifiedTime(DATE* out) override;
  STDMETHODIMP get_sortMethod(AlbumSortMethodEnum* out) override;
  STDMETHODIMP put_sortMethod(AlbumSortMethodEnum value) override;
  STDMETHODIMP get_sortDirection(AlbumSortDirectionEnum* out) override;
  STDMETHODIMP put_sortDirection(AlbumSortDirectionEnum value) override;
  STDMETHODIMP get_hasCover(VARIANT_BOOL* out) override;
  STDMETHODIMP get_pictureCount(ULONG* out) override;
  STDMETHODIMP get_sharedPictureCount(ULONG* out) override;
  STDMETHODIMP get_unsharedPictureCount(ULONG* out) override;

 protected:
  AlbumDispatch() = default;
  ~AlbumDispatch() = default;

 private:
  HRESULT CountPictures(uint32 pictures, ULONG* out);
};

// The text of a path with backslash separators; S_FALSE and null for no path.
HRESULT PathText(IPath* path, BSTR* out);

}  // namespace ui
