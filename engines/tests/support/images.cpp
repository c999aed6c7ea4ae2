/*
 * Reads sizes and pixels directly from an image's header and bits, and measures how far two
 * colours differ.
 */
#include "images.h"

#include <cstdlib>

namespace enginetest {

ImageSize SizeOf(image::IImage* image) {
  ImageSize size = {0, 0};
  image->GetWidth(&size.m_width);
  image->GetHeight(&size.m_height);
  return size;
}

uint32_t PixelAt(image::IImage* image, uint32_t x, uint32_t y) {
  BITMAPINFOHEADER* header = nullptr;
  void* bits = nullptr;
  image->GetBitmapInfoHeader(&header);
  image->GetBits(&bits);
  const uint32_t width = static_cast<uint32_t>(header->biWidth);
  const uint32_t height = static_cast<uint32_t>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
  // With height 10, stored bottom-up, y = 0 is row 9 in memory; with -10 it is row 0. The caller
  // keeps x and y inside the image.
  const uint32_t row = header->biHeight < 0 ? y : height - 1 - y;
  return static_cast<const uint32_t*>(bits)[size_t(row) * width + x];
}

int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Differences of 5, 0 and 2 give 5, not their sum.
    int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    if (d > worst) worst = d;
  }
  return worst;
}

}  // namespace enginetest
