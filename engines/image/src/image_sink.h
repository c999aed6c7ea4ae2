// Where a decoder puts a picture: told the picture's size first, it makes
// the output image (fitted into the requested box) and takes the rows one
// by one. The decoders call it from code that must not unwind, so its
// methods catch everything and report through their result.
#pragma once

#include <memory>

#include "bitmap_image.h"
#include "resampler.h"

namespace image {

struct DecodeRequest {
  uint32 m_boxWidth = 0;  // 0 x 0: the picture's own size
  uint32 m_boxHeight = 0;
  bool m_keepAspect = true;
  uint32 m_filter = kFilterGood;
};

class ImageSink {
 public:
  explicit ImageSink(const DecodeRequest& request) : m_request(request) {}
  ImageSink(const ImageSink&) = delete;
  ImageSink& operator=(const ImageSink&) = delete;

  const DecodeRequest& Request() const { return m_request; }
  // The output's size for a picture of width x height (the limits and the
  // box checked); a failure is kept in Code() and gives false.
  bool Target(uint32 width, uint32 height, uint32* outWidth, uint32* outHeight) noexcept;
  // The rows to come are `width` x `height` (a decoder may deliver a
  // reduced size of the picture); transparent: they may carry alpha.
  bool Begin(uint32 width, uint32 height, bool transparent) noexcept;
  bool Row(const uint8* bgra) noexcept;

  qvresult Code() const { return m_code; }
  // The finished image; throws the kept failure, or IMAGE_E_CORRUPT when
  // rows are missing.
  kelcore::InterfacePtr<BitmapImage> Take();

 private:
  DecodeRequest m_request;
  qvresult m_code = KEL_OK;
  uint32 m_outWidth = 0;
  uint32 m_outHeight = 0;
  uint32 m_inWidth = 0;
  uint32 m_rows = 0;
  uint32 m_inHeight = 0;
  kelcore::InterfacePtr<BitmapImage> m_image;
  std::unique_ptr<Resampler> m_resampler;
};

}  // namespace image
