// The size a picture takes in a box: fitted keeping its aspect ratio (never
// enlarged), or stretched to the box. A 0 x 0 box is the picture's own size.
#pragma once

#include "kel/base.h"

namespace engines {

struct Size {
  uint32 m_width;
  uint32 m_height;
};

// A box with one side 0, or a stretch to 0 x 0, throws 0x80070057.
Size FitInto(uint32 width, uint32 height, uint32 boxWidth, uint32 boxHeight, bool keepAspect);
// Keeping the aspect ratio so that it fills the box: enlarged when smaller.
Size FillInto(uint32 width, uint32 height, uint32 boxWidth, uint32 boxHeight);

}  // namespace engines
