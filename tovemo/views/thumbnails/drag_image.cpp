/*
 * Makes the pixel buffer of a drag image and later turns what was drawn there into premultiplied
 * alpha. Both steps rely on the same fill value: a pixel that still holds it when the fade runs
 * counts as not drawn on.
 */
#include "drag_image.h"

#include <cmath>

namespace tovemo {

HBITMAP CreateDragSection(int width, int height, uint32_t** bits) {
  *bits = nullptr;
  if (width <= 0 || height <= 0) return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * height * 4;
  void* pixels = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!section || !pixels) {
    if (section) DeleteObject(section);
    return nullptr;
  }
  uint32_t* p = static_cast<uint32_t*>(pixels);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) p[i] = kDragUntouched;
  *bits = p;
  return section;
}

void FadeDragImage(uint32_t* pixels, int width, int height, POINT grab) {
  for (int y = 0; y < height; ++y) {
    // The buffer starts with the bottom row: in an image 100 high, y = 0 is row 99.
    uint32_t* row = pixels + static_cast<size_t>(height - 1 - y) * width;
    for (int x = 0; x < width; ++x) {
      uint32_t& pixel = row[x];
      if (pixel == kDragUntouched) {
        pixel = 0;
        continue;
      }
      const double dx = x - grab.x, dy = y - grab.y;
      int d = static_cast<int>(std::sqrt(dx * dx + dy * dy));
      if (d > kDragFadeDistance) d = kDragFadeDistance;
      // At 80 pixels from the grab point a is 0.5 * 255, cut to 127, and a red of 200 becomes 200
      // * 127 / 255 = 99. From 160 pixels on, everything is 0.
      const uint32_t a = static_cast<uint32_t>((1.0 - static_cast<double>(d) / kDragFadeDistance) * 255.0);
      const uint32_t r = ((pixel >> 16) & 0xFF) * a / 255;
      const uint32_t g = ((pixel >> 8) & 0xFF) * a / 255;
      const uint32_t b = (pixel & 0xFF) * a / 255;
      pixel = a << 24 | r << 16 | g << 8 | b;
    }
  }
}

}  // namespace tovemo
