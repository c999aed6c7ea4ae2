/*
 * Creates and owns zeroed 32-bit pixel blocks and exposes them through the image interface
 * together with a matching DIB header. Creation checks the size before it allocates, and the
 * object then owns the block until its destructor frees it. Width, height and header are set once
 * in the constructor; the getters check the output pointer and hand out values or pointers into
 * the object.
 */
#include "bitmap_image.h"

#include <cstdlib>
#include <cstring>

#include "kelhelpers/interfaces.h"

namespace image {

void CheckImageSize(uint32 width, uint32 height) {
  if (width == 0 || height == 0) KEL::ThrowInvalidArg();
  // Both sides are limited as well as the area, so a long thin picture can fail although its pixel
  // count is small. The product is taken in 64 bits because two 32-bit sides can overflow 32.
  if (width > kMaxImageSide || height > kMaxImageSide ||
      static_cast<uint64>(width) * height > kMaxImagePixels)
    KEL::ThrowComError(IMAGE_E_TOO_LARGE);
}

size_t CheckedBytes(uint64 count, uint64 size) {
  // Dividing the limit avoids a product that could wrap around in 64 bits before it is compared.
  // The result is also what makes the narrowing to size_t below harmless for sizes within the
  // limit.
  if (size != 0 && count > kMaxImageBytes / size) KEL::ThrowComError(IMAGE_E_TOO_LARGE);
  return static_cast<size_t>(count * size);
}

kelcore::InterfacePtr<BitmapImage> BitmapImage::Create(uint32 width, uint32 height) {
  CheckImageSize(width, height);
  size_t bytes = CheckedBytes(static_cast<uint64>(width) * height, 4);
  // calloc supplies the zero bytes that Create promises, so a new image is transparent black where
  // alpha is used.
  auto* pixels = static_cast<uint8*>(std::calloc(bytes, 1));
  if (!pixels) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
  // The nothrow form returns null on failure, which leaves a chance to release the pixels; from a
  // successful construction on, the object owns them.
  BitmapImage* object = new (std::nothrow) BitmapImage(width, height, pixels);
  if (!object) {
    std::free(pixels);
    KEL::ThrowComError(KEL_E_OUTOFMEMORY);
  }
  return kelcore::InterfacePtr<BitmapImage>(object);
}

BitmapImage::BitmapImage(uint32 width, uint32 height, uint8* pixels)
    : m_width(width), m_height(height), m_pixels(pixels) {
  std::memset(&m_info, 0, sizeof m_info);
  BITMAPINFOHEADER& header = m_info.bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = static_cast<LONG>(width);
  header.biHeight = -static_cast<LONG>(height);  // top-down rows
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(static_cast<uint64>(width) * height * 4);
}

// Pairs with the calloc in Create; a block from new[] must not be passed to the constructor.
BitmapImage::~BitmapImage() { std::free(m_pixels); }

void BitmapImage::Fill(uint32 pixel) {
  size_t count = static_cast<size_t>(m_width) * m_height;
  // The value is written as one little-endian word, so its lowest byte is blue: 0x000000FF fills
  // with blue and alpha 0.
  auto* p = reinterpret_cast<uint32*>(m_pixels);
  for (size_t i = 0; i < count; ++i) p[i] = pixel;
}

qvresult BitmapImage::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IImage>(this)});
}

qvresult BitmapImage::GetWidth(uint32* width) {
  if (!width) return KEL_E_POINTER;
  *width = m_width;
  return KEL_OK;
}

qvresult BitmapImage::GetHeight(uint32* height) {
  if (!height) return KEL_E_POINTER;
  *height = m_height;
  return KEL_OK;
}

// The caller gets the live pixel block, not a copy: writes change the image, and the pointer is
// valid only while the object lives.
qvresult BitmapImage::GetBits(void** bits) {
  if (!bits) return KEL_E_POINTER;
  *bits = m_pixels;
  return KEL_OK;
}

qvresult BitmapImage::GetBitmapInfoHeader(BITMAPINFOHEADER** header) {
  if (!header) return KEL_E_POINTER;
  *header = &m_info.bmiHeader;
  // This header lies inside m_info, so it is the same memory GetBitmapInfo returns and shares the
  // object's lifetime.
  return KEL_OK;
}

qvresult BitmapImage::GetBitmapInfo(BITMAPINFO** info) {
  if (!info) return KEL_E_POINTER;
  *info = &m_info;
  return KEL_OK;
}

}  // namespace image
