// An image as the bytes of a ".bmp" file.
#pragma once

#include <string>

#include "image/image.h"

namespace net {

// False when the image gives no usable bitmap.
bool BitmapFile(image::IImage* picture, std::string& file);

}  // namespace net
