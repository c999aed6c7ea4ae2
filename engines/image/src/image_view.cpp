/*
 * Checks an image's header, bits and size against each other and wraps them in a view that gives
 * access by row.
 */
#include "image_view.h"

#include "kelhelpers/errors.h"

namespace image {

ImageView ViewOf(IImage* image) {
  if (!image) KEL::ThrowComError(KEL_E_POINTER);
  BITMAPINFOHEADER* header = nullptr;
  void* bits = nullptr;
  uint32 width = 0, height = 0;
  KEL::CheckResult(image->GetBitmapInfoHeader(&header));
  KEL::CheckResult(image->GetBits(&bits));
  KEL::CheckResult(image->GetWidth(&width));
  KEL::CheckResult(image->GetHeight(&height));
  // A negative biHeight means top-down rows: -100 matches a height of 100 and leaves m_bottomUp
  // false.
  if (!header || !bits || header->biBitCount != 32 || header->biCompression != BI_RGB || width == 0 ||
      height == 0 || static_cast<uint32>(header->biWidth) != width ||
      static_cast<uint32>(header->biHeight < 0 ? -header->biHeight : header->biHeight) != height)
    KEL::ThrowInvalidArg();
  ImageView view;
  view.m_bits = static_cast<uint8*>(bits);
  view.m_width = width;
  view.m_height = height;
  view.m_bottomUp = header->biHeight > 0;
  return view;
}

}  // namespace image
