// PNG, GIF, BMP and TIFF through the platform's imaging component (WIC).
// COM is initialised for the call on the calling thread (multithreaded,
// or the thread's own apartment when it already has one) and uninitialised
// again when this call initialised it.
#pragma once

#include <cstddef>

#include "image_sink.h"

namespace image {

// Decodes the first frame of `data` into the sink, in bands of rows.
qvresult DecodeWithWic(const uint8* data, size_t size, ImageSink& sink) noexcept;
qvresult ReadWicSize(const uint8* data, size_t size, uint32* width, uint32* height) noexcept;

}  // namespace image
