// Picture formats told by their signature bytes, their names, and the size
// read from the header of the formats whose header is fixed.
#pragma once

#include <cstddef>

#include "image/image.h"

namespace image {

// The bytes GetFileFormat reads to tell a format.
inline constexpr size_t kSignatureBytes = 32;

int32 DetectFormat(const uint8* data, size_t size);
// The display name, or null for no known format.
const char* FormatName(int32 format);
// Width and height from a PNG, GIF or BMP header; false when the header is
// not complete or not plausible.
bool ReadFixedHeaderSize(int32 format, const uint8* data, size_t size, uint32* width, uint32* height);

}  // namespace image
