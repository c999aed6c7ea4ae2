// The image objects of the module: a 32-bpp top-down DIB in one block.
#pragma once

#include <windows.h>

#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/ref_count.h"

namespace image {

class BitmapImage final : public IImage {
  KEL_COMPONENT_REFCOUNT(BitmapImage)

 public:
  // A width x height image with every byte zero; over the module's limits
  // IMAGE_E_TOO_LARGE, no memory E_OUTOFMEMORY (thrown).
  static kelcore::InterfacePtr<BitmapImage> Create(uint32 width, uint32 height);

  uint32 Width() const { return m_width; }
  uint32 Height() const { return m_height; }
  uint8* Row(uint32 y) { return m_pixels + static_cast<size_t>(y) * m_width * 4; }
  uint8* Pixels() { return m_pixels; }
  void Fill(uint32 pixel);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD GetWidth(uint32* width) override;
  KEL_METHOD GetHeight(uint32* height) override;
  KEL_METHOD GetBits(void** bits) override;
  KEL_METHOD GetBitmapInfoHeader(BITMAPINFOHEADER** header) override;
  KEL_METHOD GetBitmapInfo(BITMAPINFO** info) override;

 private:
  BitmapImage(uint32 width, uint32 height, uint8* pixels);
  ~BitmapImage();
  BitmapImage(const BitmapImage&) = delete;
  BitmapImage& operator=(const BitmapImage&) = delete;

  uint32 m_width;
  uint32 m_height;
  uint8* m_pixels;
  BITMAPINFO m_info;
};

// Throws IMAGE_E_TOO_LARGE for a size over the limits (or 0 x 0 sides).
void CheckImageSize(uint32 width, uint32 height);

// The bytes of `count` elements of `size` bytes, worked out in 64 bits;
// more than the pixels of the largest picture throws IMAGE_E_TOO_LARGE.
inline constexpr uint64 kMaxImageBytes = static_cast<uint64>(kMaxImagePixels) * 4;
size_t CheckedBytes(uint64 count, uint64 size);

}  // namespace image
