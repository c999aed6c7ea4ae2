/*
 * Turns a decoder's rows into an image of the requested size. The calls go in order: Target fixes
 * the output size, Begin makes the image, Row is called for each input row, and Take hands the
 * image over. Failures in the first three are kept in m_code, which Take throws again.
 */
#include "image_sink.h"

#include <cstring>

#include "engines/fit.h"

namespace image {

bool ImageSink::Target(uint32 width, uint32 height, uint32* outWidth, uint32* outHeight) noexcept {
  try {
    CheckImageSize(width, height);
    engines::Size size = engines::FitInto(width, height, m_request.m_boxWidth, m_request.m_boxHeight, m_request.m_keepAspect);
    CheckImageSize(size.m_width, size.m_height);
    m_outWidth = size.m_width;
    m_outHeight = size.m_height;
    *outWidth = size.m_width;
    *outHeight = size.m_height;
    return true;
  } catch (...) {
    m_code = KEL::ResultFromException();
    return false;
  }
}

bool ImageSink::Begin(uint32 width, uint32 height, bool transparent) noexcept {
  try {
    // A width of 0 means that Target has not succeeded yet.
    if (m_outWidth == 0) KEL::ThrowComError(KEL_E_UNEXPECTED);
    m_image = BitmapImage::Create(m_outWidth, m_outHeight);
    m_inWidth = width;
    m_inHeight = height;
    // Rows that already have the output size are copied straight in, without a resampler.
    if (width != m_outWidth || height != m_outHeight)
      m_resampler.reset(new Resampler(width, height, *m_image.Get(), m_request.m_filter, transparent));
    return true;
  } catch (...) {
    m_code = KEL::ResultFromException();
    return false;
  }
}

bool ImageSink::Row(const uint8* bgra) noexcept {
  try {
    // Surplus rows are accepted but dropped; copying them would write past the image.
    if (m_rows >= m_inHeight) return true;
    if (m_resampler)
      m_resampler->PushRow(bgra);
    else
      std::memcpy(m_image->Row(m_rows), bgra, static_cast<size_t>(m_inWidth) * 4);
    ++m_rows;
    return true;
  } catch (...) {
    m_code = KEL::ResultFromException();
    return false;
  }
}

kelcore::InterfacePtr<BitmapImage> ImageSink::Take() {
  KEL::CheckResult(m_code);
  // Too few rows count as corrupt data, so a half-filled image is not handed out.
  if (!m_image || m_rows != m_inHeight) KEL::ThrowComError(IMAGE_E_CORRUPT);
  return std::move(m_image);
}

}  // namespace image
