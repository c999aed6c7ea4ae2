/*
 * Turns an image object into a device-dependent bitmap, returning null when the object is no
 * image, its header is unsuitable or a step fails.
 */
#include "image_bitmap.h"

#include "image/image.h"
#include "kelhelpers/boundary.h"

namespace tovemo {

namespace {

// A header CreateDIBitmap can read without going past what it describes.
bool UsableHeader(const BITMAPINFOHEADER* header) {
  if (!header || header->biSize < sizeof(BITMAPINFOHEADER)) return false;
  // A negative height is accepted, as it marks a top-down bitmap; a negative width has no such
  // meaning.
  if (header->biWidth <= 0 || header->biHeight == 0 || header->biPlanes != 1) return false;
  switch (header->biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  return header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS;
}

}  // namespace

HBITMAP CreateBitmapFromImage(HDC dc, qvIBase* object) {
  if (!object) return nullptr;
  // Declared outside the try block so that the handler can release it.
  image::IImage* picture = nullptr;
  try {
    if (KEL_FAILED(object->QueryInterface(image::IImage::kIID, reinterpret_cast<void**>(&picture))) || !picture) {
      return nullptr;
    }
    BITMAPINFOHEADER* header = nullptr;
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    if (KEL_SUCCEEDED(picture->GetBitmapInfoHeader(&header)) && KEL_SUCCEEDED(picture->GetBitmapInfo(&info)) &&
        KEL_SUCCEEDED(picture->GetBits(&bits)) && UsableHeader(header) && info && bits) {
      // The caller owns the bitmap and frees it with DeleteObject. The picture is released only
      // after this copy, since bits and headers come from it.
      bitmap = CreateDIBitmap(dc, header, CBM_INIT, bits, info, DIB_RGB_COLORS);
    }
    picture->Release();
    return bitmap;
  } catch (...) {
    KEL::ReportExceptionOnce("tovemo", "making a bitmap of an image");
    if (picture) picture->Release();
    return nullptr;
  }
}

}  // namespace tovemo
