/*
 * Makes new images from existing ones and blends one image over another in place. Sources are read
 * through ViewOf, which rejects null and non-32-bpp images, so the loops can rely on four bytes a
 * pixel. Scaling and resizing both end in ResampleImage and differ only in how the output size is
 * chosen. Exceptions thrown inside the four image operations are turned into result codes before
 * they reach the caller.
 */
#include "image_processor.h"

#include <algorithm>

#include "bitmap_image.h"
#include "kelhelpers/component_table.h"
#include "engines/values.h"
#include "engines/fit.h"
#include "image_service.h"
#include "image_view.h"
#include "pixel_kernels.h"
#include "kelhelpers/interfaces.h"
#include "resampler.h"

namespace image {

qvresult __cdecl ImageProcessorConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<ImageProcessor>(outer, iid, out);
}

qvresult ImageProcessor::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IImageProcessor>(this)});
}

qvresult ImageProcessor::Convert(IImage* source, int32 format, IImage** result) {
  try {
    IImage*& out = engines::Out(result);
    // Cleared before the checks that can throw, so a failed call leaves null and not a stale
    // pointer.
    out = nullptr;
    if (format != kConvertDisplay) KEL::ThrowInvalidArg();
    ImageView view = ViewOf(source);
    kelcore::InterfacePtr<BitmapImage> copy = BitmapImage::Create(view.m_width, view.m_height);
    const PixelKernels& kernels = Kernels();
    for (uint32 y = 0; y < view.m_height; ++y) kernels.overWhite(view.Row(y), copy->Row(y), view.m_width);
    // Handed over only after the last row is written; an exception before this leaves the result
    // null.
    out = copy.Detach();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ImageProcessor::ScaleImage(IImage* source, uint32 width, uint32 height, uint32 filter, uint32 flags,
                                    IImage** result) {
  try {
    IImage*& out = engines::Out(result);
    out = nullptr;
    CheckFilter(filter);
    // A zero side is an error here, while ImageService::Scale passes zeros on in its request.
    if ((flags & ~kScaleKeepAspect) != 0 || width == 0 || height == 0) KEL::ThrowInvalidArg();
    ImageView view = ViewOf(source);
    engines::Size size = engines::FitInto(view.m_width, view.m_height, width, height, (flags & kScaleKeepAspect) != 0);
    out = ResampleImage(source, size.m_width, size.m_height, filter).Detach();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ImageProcessor::ResizeImage(IImage* source, uint32 width, uint32 height, uint32 filter, IImage** result) {
  try {
    IImage*& out = engines::Out(result);
    out = nullptr;
    CheckFilter(filter);
    if (width == 0 || height == 0) KEL::ThrowInvalidArg();
    out = ResampleImage(source, width, height, filter).Detach();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult ImageProcessor::DrawImage(IImage* target, IImage* source, int32 x, int32 y, uint32 alpha) {
  try {
    if (alpha > 255) KEL::ThrowInvalidArg();
    ImageView to = ViewOf(target);
    ImageView from = ViewOf(source);
    // Tested after both views are taken, so a bad image is reported even when nothing would be
    // drawn.
    if (target == source || alpha == 0) return KEL_OK;
    // The part of the source that lies on the target.
    const int64 left = std::max<int64>(0, x), top = std::max<int64>(0, y);
    // The sum is made in 64 bits because x plus the width can pass the int32 range. With x = -10,
    // a source 50 wide and a target 30 wide, left is 0 and right is min(30, 40) = 30.
    const int64 right = std::min<int64>(to.m_width, static_cast<int64>(x) + from.m_width);
    const int64 bottom = std::min<int64>(to.m_height, static_cast<int64>(y) + from.m_height);
    // Only the columns need this test: with no rows in common the loop below does not run.
    if (left >= right) return KEL_OK;
    const PixelKernels& kernels = Kernels();
    for (int64 ty = top; ty < bottom; ++ty) {
      // Target coordinates less the offset give source coordinates: with x = -10 and left = 0
      // reading starts at source pixel 10.
      const uint8* s = from.Row(static_cast<uint32>(ty - y)) + (left - x) * 4;
      uint8* d = to.Row(static_cast<uint32>(ty)) + left * 4;
      kernels.drawOver(s, d, static_cast<uint32>(right - left), alpha);
    }
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

}  // namespace image
