/*
 * Exposes a repository picture to Automation callers by forwarding each property to the
 * repos::IPicture in m_object and converting the answer to a BSTR, DATE, VARIANT_BOOL or wrapper
 * object. Simple properties hand a member pointer to a shared helper; the others call BeginGet
 * first, then the picture, and convert only if the picture succeeded. Failures of the picture are
 * returned unchanged. The format name also needs the image service, which is looked up on each
 * call.
 */
#include "picture_dispatch.h"

#include "album_dispatch.h"
#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "size_dispatch.h"

namespace ui {

namespace {

const char kImageServiceContractId[] = "@kel/image-service;1";

}  // namespace

// The first four entries all lead to the same IPictureDispatch base, so a caller asking for
// IDispatch or one of the base interfaces gets the picture's full vtable. An interface missing
// from this list is not offered through it, even if the class inherits it.
const winkit::InterfaceEntry* PictureDispatch::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<PictureDispatch, IPictureDispatch>(IID_IDispatch),
      winkit::Interface<PictureDispatch, IPictureDispatch>(IID_IPictureDispatch),
      winkit::Interface<PictureDispatch, IPictureDispatch>(IID_IResourceDispatch),
      winkit::Interface<PictureDispatch, IPictureDispatch>(IID_IBaseDispatch),
      winkit::Interface<PictureDispatch, ISupportErrorInfo>(IID_ISupportErrorInfo),
      winkit::EndOfInterfaces()};
  return list;
}

STDMETHODIMP PictureDispatch::get_albumId(BSTR* out) { return GetIdText(m_object, &repos::IPicture::GetAlbumId, out); }

// The album comes back wrapped in an AlbumDispatch, not as the raw repository object.
STDMETHODIMP PictureDispatch::get_album(IDispatch** out) {
  return GetWrapped<AlbumDispatch>(m_object, &repos::IPicture::GetAlbum, out);
}

STDMETHODIMP PictureDispatch::get_location(BSTR* out) {
  HRESULT hr = BeginGet<BSTR>(out, nullptr, m_object);
  // The test is against S_OK, not FAILED, so that a success code such as S_FALSE also ends the
  // call before m_object is used. The other getters that call BeginGet follow the same rule.
  if (hr != S_OK) return hr;
  kelcore::InterfacePtr<IPath> path;
  qvresult rv = m_object->GetLocation(path.Receive());
  if (KEL_FAILED(rv)) return rv;
  return PathText(path.Get(), out);
}

STDMETHODIMP PictureDispatch::get_share(VARIANT_BOOL* out) { return GetBool(m_object, &repos::IPicture::GetShare, out); }

STDMETHODIMP PictureDispatch::put_share(VARIANT_BOOL value) {
  // With no picture behind the wrapper nothing is stored and the result is S_FALSE. That is a
  // success code, so a caller testing only with FAILED does not see the difference.
  return m_object ? Done(m_object->SetShare(FromVariantBool(value))) : S_FALSE;
}

STDMETHODIMP PictureDispatch::get_fileName(BSTR* out) { return GetText(m_object, &repos::IPicture::GetFileName, out); }

// The low 32 bits of the size.
STDMETHODIMP PictureDispatch::get_fileSize(ULONG* out) {
  // A size of 5368709120 bytes (5 GiB) reads as 1073741824, and one of exactly 4 GiB reads as 0.
  HRESULT hr = BeginGet<ULONG>(out, 0, m_object);
  if (hr != S_OK) return hr;
  int64 size = 0;
  qvresult rv = m_object->GetFileSize(&size);
  if (KEL_FAILED(rv)) return rv;
  *out = ULONG(uint64(size) & 0xFFFFFFFFu);
  return S_OK;
}

STDMETHODIMP PictureDispatch::get_fileModifiedTime(DATE* out) {
  return GetDate(m_object, &repos::IPicture::GetFileModifiedTime, out);
}

// The format's display name from the image service; S_FALSE and null when
// the framework or the service is not there.
STDMETHODIMP PictureDispatch::get_imageFormat(BSTR* out) {
  HRESULT hr = BeginGet<BSTR>(out, nullptr, m_object);
  if (hr != S_OK) return hr;
  int32 format = 0;
  // The picture is asked before the services, so its own failure is reported as an error even when
  // the image service is absent.
  qvresult rv = m_object->GetImageFormat(&format);
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIServiceManager> services;
  // Both the result code and the pointer are checked, since either can show that there is nothing
  // to call. This ends in S_FALSE rather than an error, so a missing framework does not raise a
  // script error.
  if (KEL_FAILED(KEL_GetServices(services.Receive())) || !services.Get()) return S_FALSE;
  kelcore::InterfacePtr<image::IImageService> imageService;
  if (KEL_FAILED(services->GetServiceByContractID(kImageServiceContractId, image::IImageService::kIID,
                                                  imageService.ReceiveVoid())) ||
      !imageService.Get()) {
    return S_FALSE;
  }
  Utf8String name;
  rv = imageService->GetFormatName(format, name.Ptr());
  if (KEL_FAILED(rv)) return rv;
  return BstrFromUtf8(name.Get(), out);
}

STDMETHODIMP PictureDispatch::get_imageWidth(ULONG* out) {
  return GetNumber<ULONG>(m_object, &repos::IPicture::GetImageWidth, out);
}

STDMETHODIMP PictureDispatch::get_imageHeight(ULONG* out) {
  return GetNumber<ULONG>(m_object, &repos::IPicture::GetImageHeight, out);
}

STDMETHODIMP PictureDispatch::isImageCached(PictureImageTypeEnum kind, VARIANT_BOOL* out) {
  HRESULT hr = BeginGet<VARIANT_BOOL>(out, VARIANT_FALSE, m_object);
  if (hr != S_OK) return hr;
  // The picture answers with an int32 flag, while VARIANT_TRUE is -1. The value therefore goes
  // through ToVariantBool instead of being cast.
  int32 cached = 0;
  qvresult rv = m_object->IsImageCached(int32(kind), &cached);
  if (KEL_FAILED(rv)) return rv;
  *out = ToVariantBool(cached);
  return S_OK;
}

// Width and height travel together as one size object, because the method has a single return
// value for scripts. If the picture fails, no size object is made.
STDMETHODIMP PictureDispatch::getImageSize(PictureImageTypeEnum kind, IDispatch** out) {
  HRESULT hr = BeginGet<IDispatch*>(out, nullptr, m_object);
  if (hr != S_OK) return hr;
  uint32 width = 0, height = 0;
  qvresult rv = m_object->GetImageSize(int32(kind), &width, &height);
  if (KEL_FAILED(rv)) return rv;
  return MakeSize(width, height, out);
}

// Shared body of the two custom size methods. The requested width and height go in, and the
// picture computes the resulting pair according to the variant; no arithmetic is done here.
HRESULT PictureDispatch::CustomImageSize(ULONG width, ULONG height, int32 variant, IDispatch** out) {
  HRESULT hr = BeginGet<IDispatch*>(out, nullptr, m_object);
  if (hr != S_OK) return hr;
  uint32 fittedWidth = 0, fittedHeight = 0;
  qvresult rv = m_object->GetCustomImageSize(width, height, &fittedWidth, &fittedHeight, variant);
  if (KEL_FAILED(rv)) return rv;
  return MakeSize(fittedWidth, fittedHeight, out);
}

STDMETHODIMP PictureDispatch::getCustomImageSize(ULONG width, ULONG height, IDispatch** out) {
  return CustomImageSize(width, height, repos::kCustomSizeFit, out);
}

// Differs from getCustomImageSize only in the variant it passes, so a change to the common steps
// belongs in CustomImageSize.
STDMETHODIMP PictureDispatch::getCustomImageSize2(ULONG width, ULONG height, IDispatch** out) {
  return CustomImageSize(width, height, repos::kCustomSizeFill, out);
}

}  // namespace ui
