// The drag image of dragged thumbnails: a 32-bit section with premultiplied
// alpha, fully opaque at the grab point and fading out to transparent at
// 160 pixels; pixels no thumbnail was drawn on stay transparent.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tovemo {

constexpr int kDragFadeDistance = 160;
// What the image is filled with before the thumbnails are drawn.
constexpr uint32_t kDragUntouched = 0xFFFFFFFFu;

// A 32-bit bottom-up section of width x height filled with kDragUntouched;
// its pixels in `bits`. Null on failure.
HBITMAP CreateDragSection(int width, int height, uint32_t** bits);

// Applies the fade to a bottom-up image; `grab` is the press point relative
// to the image's top-left corner.
void FadeDragImage(uint32_t* pixels, int width, int height, POINT grab);

}  // namespace tovemo
