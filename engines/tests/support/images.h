// Reading images of the image module in tests.
#pragma once

#include <cstdint>

#include "image/image.h"

namespace enginetest {

struct ImageSize {
  uint32_t m_width;
  uint32_t m_height;
  bool operator==(const ImageSize& other) const { return m_width == other.m_width && m_height == other.m_height; }
};

ImageSize SizeOf(image::IImage* image);
// The pixel at (x, y) as B | G << 8 | R << 16 | A << 24 (rows as the
// header says: top-down for a negative height).
uint32_t PixelAt(image::IImage* image, uint32_t x, uint32_t y);
// Largest difference of the four channels.
int ChannelDistance(uint32_t a, uint32_t b);

}  // namespace enginetest
