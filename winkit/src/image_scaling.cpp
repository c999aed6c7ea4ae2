/*
 * Shrinks or enlarges a strip of equal cells into an image list by area averaging. ScaledImageList
 * reads the whole strip through ReadPixels, gives strips that are not 32-bit an alpha channel from
 * their key colour, then computes each drawn pixel from the source pixels it covers, with Overlap
 * supplying the weights. The result goes into one DIB section as wide as all drawn cells, which
 * the image list then cuts up.
 */
#include "image_scaling.h"

#include <stdint.h>

#include <vector>

#include "winkit/gdi.h"

namespace winkit {

namespace {

// Running sums for one drawn pixel: `a` adds up alpha from 0 to 1, the colours add up levels from
// 0 to 255 already multiplied by alpha.
struct Premultiplied {
  double b = 0, g = 0, r = 0, a = 0;
};

// Top-down 32-bit pixels of `bitmap` (0xAARRGGBB); empty when unreadable.
std::vector<uint32_t> ReadPixels(HBITMAP bitmap, int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height asks for the rows top first, so that row y starts at index y * width.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  int rows = screen ? GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  // GetDIBits returns the number of rows it copied; a partial read counts as unreadable.
  if (rows != height) pixels.clear();
  return pixels;
}

// The share of source pixel `i` (from `i` to `i` + 1) in the span from
// `from` to `to`.
double Overlap(int i, double from, double to) {
  // For example, pixel 1 in the span from 1.5 to 3 counts 0.5, pixel 2 counts 1 and pixel 3 counts
  // 0.
  double left = i > from ? i : from, right = i + 1 < to ? i + 1 : to;
  return right > left ? right - left : 0;
}

}  // namespace

HIMAGELIST ScaledImageList(HBITMAP bitmap, int depth, int width, int drawnWidth) {
  BITMAP header = {};
  if (!bitmap || width <= 0 || drawnWidth <= 0 || !GetObjectW(bitmap, sizeof(header), &header)) return nullptr;
  const int sourceWidth = header.bmWidth, height = header.bmHeight < 0 ? -header.bmHeight : header.bmHeight;
  // Columns left over after the last whole cell are dropped: 50 pixels at width 16 give 3 cells.
  const int cells = sourceWidth / width;
  if (cells <= 0 || height <= 0) return nullptr;
  std::vector<uint32_t> source = ReadPixels(bitmap, sourceWidth, height);
  if (source.empty()) return nullptr;
  if (depth != 32) {
    // One key colour, from the strip's first pixel, serves all cells. The top byte is masked off
    // in the comparison, since only the 24 colour bits identify the key.
    const uint32_t mask = source[0] & 0x00FFFFFFu;
    for (uint32_t& pixel : source) pixel = (pixel & 0x00FFFFFFu) == mask ? 0 : (pixel | 0xFF000000u);
  }

  // MulDiv rounds to nearest: a cell of 16 by 15 drawn 24 wide becomes 23 high (22.5). Very flat
  // art still keeps one row.
  const int drawnHeight = MulDiv(height, drawnWidth, width) > 0 ? MulDiv(height, drawnWidth, width) : 1;
  const int targetWidth = drawnWidth * cells;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = targetWidth;
  info.bmiHeader.biHeight = -drawnHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap target(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!target || !bits) return nullptr;
  uint32_t* out = static_cast<uint32_t*>(bits);

  // Source pixels per drawn pixel: 16 drawn as 24 gives 0.667, so a drawn pixel can take parts of
  // two source pixels.
  const double stepX = static_cast<double>(width) / drawnWidth, stepY = static_cast<double>(height) / drawnHeight;
  for (int cell = 0; cell < cells; ++cell) {
    for (int y = 0; y < drawnHeight; ++y) {
      const double top = y * stepY, bottom = (y + 1) * stepY;
      for (int x = 0; x < drawnWidth; ++x) {
        const double left = x * stepX, right = (x + 1) * stepX;
        Premultiplied sum;
        double area = 0;
        for (int sy = static_cast<int>(top); sy < height && sy < bottom; ++sy) {
          const double wy = Overlap(sy, top, bottom);
          // The limit at `width` keeps the next cell's pixels out, even when rounding puts `right`
          // slightly past the cell's edge.
          for (int sx = static_cast<int>(left); sx < width && sx < right; ++sx) {
            const double weight = wy * Overlap(sx, left, right);
            const uint32_t pixel = source[static_cast<size_t>(sy) * sourceWidth + cell * width + sx];
            const double alpha = (pixel >> 24) / 255.0;
            // Weighting colour by alpha keeps the hidden colour of transparent pixels out of the
            // edges. Half opaque red and half transparent sums to a = 0.5 and r = 127.5, which
            // becomes red 255 again with alpha 128.
            sum.a += weight * alpha;
            sum.r += weight * alpha * ((pixel >> 16) & 0xFF);
            sum.g += weight * alpha * ((pixel >> 8) & 0xFF);
            sum.b += weight * alpha * (pixel & 0xFF);
            area += weight;
          }
        }
        uint32_t value = 0;
        if (area > 0 && sum.a > 0) {
          // Back to straight alpha, as the art is stored.
          auto channel = [&](double premultiplied) {
            int level = static_cast<int>(premultiplied / sum.a + 0.5);
            return static_cast<uint32_t>(level > 255 ? 255 : level);
          };
          int alpha = static_cast<int>(sum.a / area * 255.0 + 0.5);
          value = (static_cast<uint32_t>(alpha > 255 ? 255 : alpha) << 24) | (channel(sum.r) << 16) |
                  (channel(sum.g) << 8) | channel(sum.b);
        }
        out[static_cast<size_t>(y) * targetWidth + cell * drawnWidth + x] = value;
      }
    }
  }
  GdiFlush();

  HIMAGELIST list = ImageList_Create(drawnWidth, drawnHeight, ILC_COLOR32, cells, 1);
  if (!list) return nullptr;
  // ImageList_Add copies the pixels and takes the image count from the bitmap's width, so `target`
  // can go when the function returns. Transparency is in the alpha, hence no mask bitmap.
  if (ImageList_Add(list, target.Get(), nullptr) < 0) {
    ImageList_Destroy(list);
    return nullptr;
  }
  return list;
}

}  // namespace winkit
