/*
 * Empties the wrapper pools one class at a time. Each pool belongs to one concrete class, so
 * emptying one leaves the others alone, and a further pooled class needs its own line in the
 * function.
 */
#include "object_pools.h"

#include <winkit/pooled_object.h>

#include "album_dispatch.h"
#include "category_dispatch.h"
#include "delta_dispatches.h"
#include "picture_dispatch.h"
#include "size_dispatch.h"

namespace ui {

void EmptyObjectPools() {
  winkit::PooledObject<AlbumDeltaDispatch>::EmptyPool();
  winkit::PooledObject<AlbumDispatch>::EmptyPool();
  winkit::PooledObject<CategoryDeltaDispatch>::EmptyPool();
  winkit::PooledObject<CategoryDispatch>::EmptyPool();
  winkit::PooledObject<PictureDeltaDispatch>::EmptyPool();
  winkit::PooledObject<PictureDispatch>::EmptyPool();
  winkit::PooledObject<RepositoryDeltaDispatch>::EmptyPool();
  winkit::PooledObject<SizeDispatch>::EmptyPool();
}

}  // namespace ui
