// The images of a GIF checked against its logical screen before the
// platform's decoder sees them: that decoder sizes its buffers by each
// image's own size (and under some platforms keeps them when the data then
// fails), so a small file claiming a huge image would cost that much memory.
#pragma once

#include <cstddef>

#include "kel/base.h"

namespace image {

// False when an image descriptor reaches outside the logical screen or has
// no pixels. The walk stops quietly where the data ends or is not GIF.
bool GifImagesFitScreen(const uint8* data, size_t size);

}  // namespace image
