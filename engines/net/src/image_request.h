// The image URLs of the views on the local connection, parsed strictly:
//   /%24local/a/<id>/<c1|c2|c3|c4>        album cover, large .. tiny
//   /%24local/a/<id>/cc/<w>x<h>           album cover fitted into w x h
//   /%24local/p/<id>/<n1|n2|b1|b2|f|o>    picture image: normal, small normal,
//                                         thumbnail, small thumbnail, full, original
//   /%24local/p/<id>/<c1|c2>/<w>x<h>      custom picture image (two fittings)
// IDs are decimal signed 64-bit numbers without sign; sizes 1..4096. Any
// other target, a query included, is refused.
#pragma once

#include <string>

#include "kel/base.h"

namespace net {

inline constexpr uint32 kMaxImageSide = 4096;

struct ImageRequest {
  enum Object { kAlbum, kPicture } object = kPicture;
  int64 id = -1;
  // Album: the cover type (0 large .. 3 tiny), or -1 for a custom size.
  // Picture: the picture image type (0 normal .. 5 original), or -1.
  int32 kind = -1;
  // Custom picture sizes: 0 or 1, the repository's two ways of fitting.
  int32 variant = 0;
  uint32 width = 0;
  uint32 height = 0;
};

bool ParseImageTarget(const std::string& target, ImageRequest& request);

}  // namespace net
