// An image of an image list as it is drawn: over white, read back pixel by
// pixel.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <stdint.h>

#include <vector>

namespace testimages {

// Pixels top-down, read as 0xRRGGBB.
struct DrawnImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

// Image `index` of `list` drawn over white (empty when no bitmap was had).
inline DrawnImage DrawOverWhite(HIMAGELIST list, int index) {
  DrawnImage drawn;
  ImageList_GetIconSize(list, &drawn.width, &drawn.height);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = drawn.width;
  info.bmiHeader.biHeight = -drawn.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return drawn;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, drawn.width, drawn.height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ImageList_Draw(list, index, dc, 0, 0, ILD_TRANSPARENT);
  GdiFlush();
  const uint32_t* pixels = static_cast<const uint32_t*>(bits);
  drawn.pixels.assign(pixels, pixels + drawn.width * drawn.height);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return drawn;
}

}  // namespace testimages
