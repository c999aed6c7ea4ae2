/*
 * Computes picture sizes in whole pixels. FitInto settles the cases that need no proportional
 * scaling and hands the shrinking to FillInto, which rejects a zero side.
 */
#include "engines/fit.h"

#include <algorithm>

#include "kelhelpers/errors.h"

namespace engines {

Size FillInto(uint32 width, uint32 height, uint32 boxWidth, uint32 boxHeight) {
  if (width == 0 || height == 0 || boxWidth == 0 || boxHeight == 0) KEL::ThrowInvalidArg();
  // The side that meets the box first decides; the other is rounded.
  if (static_cast<uint64>(width) * boxHeight >= static_cast<uint64>(height) * boxWidth) {
    // Adding width / 2 rounds to nearest: 4000 x 3000 into 200 x 200 gives 602000 / 4000 = 150.
    // The clamp keeps very flat pictures at least 1 high.
    uint64 h = (static_cast<uint64>(height) * boxWidth + width / 2) / width;
    return {boxWidth, static_cast<uint32>(std::clamp<uint64>(h, 1, boxHeight))};
  }
  uint64 w = (static_cast<uint64>(width) * boxHeight + height / 2) / height;
  return {static_cast<uint32>(std::clamp<uint64>(w, 1, boxWidth)), boxHeight};
}

Size FitInto(uint32 width, uint32 height, uint32 boxWidth, uint32 boxHeight, bool keepAspect) {
  if ((boxWidth == 0) != (boxHeight == 0)) KEL::ThrowInvalidArg();
  if (boxWidth == 0) return {width, height};
  if (!keepAspect) return {boxWidth, boxHeight};
  if (width <= boxWidth && height <= boxHeight) return {width, height};
  return FillInto(width, height, boxWidth, boxHeight);
}

}  // namespace engines
