// A small repository for the local connection's tests: picture 7 and album
// 42 (with a cover) exist, nothing else. A picture image of kind k is a
// 2 x 1 opaque bitmap whose pixels are 0xFF100000 + k; the cover's are
// 0xFFC0FFEE. The fake counts what is asked of it.
#pragma once

#include <windows.h>

#include "image/image.h"
#include "repos/repository.h"

// A 32-bit bitmap image of width x 1 pixels, all `pixel`.
image::IImage* NewFakeImage(uint32 pixel, uint32 width = 2);
repos::IRepository* NewFakeRepository();

// Albums and pictures looked up since the last reset, and the most picture
// images asked for at once; each such call takes `imageDelay` milliseconds.
void ResetFakeRepositoryCounts(DWORD imageDelay = 0);
LONG FakeLookups();
LONG FakeMostImagesAtOnce();

inline constexpr int64 kFakePictureId = 7;
inline constexpr int64 kFakeAlbumId = 42;
