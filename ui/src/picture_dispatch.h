// PictureDispatch: a picture of the repository for scripts and for the main
// program.
#pragma once

#include <winkit/support_error_info.h>

#include "resource_dispatch.h"

namespace ui {

// The class passes itself to ResourceDispatchImpl along with its dispatch interface, that
// interface's IID and the repository type it wraps. The base supplies the members shared by
// resources, and only the picture's own are declared here. SupportErrorInfoImpl names the same
// IID, so the two must change together.
class PictureDispatch
    : public ResourceDispatchImpl<PictureDispatch, IPictureDispatch, &IID_IPictureDispatch, repos::IPicture>,
      public winkit::SupportErrorInfoImpl<&IID_IPictureDispatch> {
 public:
  static const winkit::InterfaceEntry* Interfaces();

  STDMETHODIMP get_albumId(BSTR* out) override;
  STDMETHODIMP get_album(IDispatch** out) override;
  STDMETHODIMP get_location(BSTR* out) override;
  STDMETHODIMP get_share(VARIANT_BOOL* out) override;
  // The only setter declared here; the picture's other properties in this class are read-only.
  STDMETHODIMP put_share(VARIANT_BOOL value) override;
  STDMETHODIMP get_fileName(BSTR* out) override;
  STDMETHODIMP get_fileSize(ULONG* out) override;
  STDMETHODIMP get_fileModifiedTime(DATE* out) override;
  STDMETHODIMP get_imageFormat(BSTR* out) override;
  STDMETHODIMP get_imageWidth(ULONG* out) override;
  STDMETHODIMP get_imageHeight(ULONG* out) override;
  STDMETHODIMP isImageCached(PictureImageTypeEnum kind, VARIANT_BOOL* out) override;
  STDMETHODIMP getImageSize(PictureImageTypeEnum kind, IDispatch** out) override;
  STDMETHODIMP getCustomImageSize(ULONG width, ULONG height, IDispatch** out) override;
  STDMETHODIMP getCustomImageSize2(ULONG width, ULONG height, IDispatch** out) override;

 protected:
  // Being protected, the constructor and destructor keep the class from being created or deleted
  // directly; a derived class has to complete it.
  PictureDispatch() = default;
  ~PictureDispatch() = default;

 private:
  HRESULT CustomImageSize(ULONG width, ULONG height, int32 variant, IDispatch** out);
};

}  // namespace ui
