// JPEG through libjpeg-turbo: decoding with DCT scaling to the smallest
// reduced size that still covers the requested box, reading the size from
// the header, and encoding. libjpeg reports errors by a jump out of its own
// frames, never by a C++ exception; these functions hold no C++ objects
// across it and return result codes.
#pragma once

#include <cstddef>

#include "image_sink.h"
#include "image_view.h"

namespace image {

qvresult DecodeJpeg(const uint8* data, size_t size, ImageSink& sink) noexcept;
// The same straight from an open file, read in pieces through one buffer:
// whole-file buffers cost more than the decoding under some platforms.
qvresult DecodeJpegFile(void* fileHandle, ImageSink& sink) noexcept;
// complete: false when the data ended before the frame header.
qvresult ReadJpegSize(const uint8* data, size_t size, uint32* width, uint32* height, bool* complete) noexcept;
// A malloc'd block in *out that the caller frees with free().
qvresult EncodeJpeg(const ImageView& view, int quality, unsigned char** out, unsigned long* size) noexcept;

}  // namespace image
