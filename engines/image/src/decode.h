// Pictures from bytes or files, whatever their format: the decoder is
// chosen by the signature bytes.
#pragma once

#include <cstddef>
#include <string>

#include "bitmap_image.h"
#include "image_sink.h"

namespace image {

struct PictureInfo {
  int32 m_format = kNoImageFormat;
  uint32 m_width = 0;
  uint32 m_height = 0;
};

// Failures (thrown): IMAGE_E_UNKNOWN_FORMAT, IMAGE_E_CORRUPT,
// IMAGE_E_TOO_LARGE, E_OUTOFMEMORY.
kelcore::InterfacePtr<BitmapImage> DecodePicture(const uint8* data, size_t size, const DecodeRequest& request);
// The picture of a file, JPEGs read in pieces; also IMAGE_E_READ_FAILED.
kelcore::InterfacePtr<BitmapImage> DecodePictureFile(const std::wstring& path, const DecodeRequest& request);
// From the header only; also IMAGE_E_READ_FAILED.
PictureInfo ReadPictureInfo(const std::wstring& path);

}  // namespace image
