// The images of a picture by kind. The cached kinds are kept in the image
// cache as compact JPEGs with the size and time of the file they were made
// from, and made again when the file changed. Safe on any number of threads
// at once: each reads through a connection of its own and only the short
// cache writes are taken one at a time.
#pragma once

#include "engines/fit.h"
#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "records.h"
#include "store.h"

namespace repos {

// The box a kind is fitted into; 0 x 0 for the original.
engines::Size KindBox(int32 kind);
bool IsCachedKind(int32 kind);
// A kind that is none throws 0x80070057.
void CheckKind(int32 kind);

kelcore::InterfacePtr<image::IImage> PictureImage(Store& store, const PictureRecord& picture, int32 kind);
// Whether the cache holds the kind made from the file as `picture` records it.
bool ImageCached(Store& store, const PictureRecord& picture, int32 kind);

}  // namespace repos
