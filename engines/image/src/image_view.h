// Row access to any 32-bpp IImage, ours or another module's, top-down or
// bottom-up. Valid while the image is held.
#pragma once

#include "image/image.h"

namespace image {

struct ImageView {
  uint8* m_bits = nullptr;
  uint32 m_width = 0;
  uint32 m_height = 0;
  bool m_bottomUp = false;

  uint8* Row(uint32 y) const {
    uint32 stored = m_bottomUp ? m_height - 1 - y : y;
    return m_bits + static_cast<size_t>(stored) * m_width * 4;
  }
};

// A null image throws 0x80004003; one that is not 32 bpp, or whose header
// disagrees with its size, 0x80070057.
ImageView ViewOf(IImage* image);

}  // namespace image
