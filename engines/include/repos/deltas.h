// The change records the repository hands its listeners: one repository
// delta per committed change, holding a delta for each category and album
// that changed, and per album the deltas of its pictures. Deltas never
// change after they are made and may be read from any thread.
#pragma once

#include "kel/ibase.h"
#include "repos/constants.h"

namespace repos {

struct IPictureDelta;

// The change of one resource.
struct IResourceDelta : qvIBase {
  KEL_INTERFACE_ID(0xA0507AF2, 0xCA6C, 0x4DA4, 0xAF, 0x59, 0x14, 0xF8, 0x54, 0x81, 0x4C, 0x3E);
  KEL_METHOD GetResourceId(int64* id) = 0;
  // kDeltaAdded, kDeltaRemoved or kDeltaChanged.
  KEL_METHOD GetType(int32* type) = 0;
  // The k*Change* flags of what changed; kChangeTotal when added or removed.
  KEL_METHOD GetChangeFlags(uint32* flags) = 0;
};

struct ICategoryDelta : IResourceDelta {
  KEL_INTERFACE_ID(0xAB0E4E97, 0x618E, 0x47EF, 0x80, 0xA1, 0x80, 0x67, 0x84, 0xA3, 0x0C, 0x55);
  KEL_METHOD GetCategoryId(int64* id) = 0;
};

// Lists of picture deltas are KEL_Alloc arrays of referenced objects; none
// gives 0 and null.
struct IAlbumDelta : IResourceDelta {
  KEL_INTERFACE_ID(0x5440A5FF, 0xE6B7, 0x4A86, 0xA2, 0x55, 0x6A, 0xBD, 0x31, 0x2B, 0x93, 0x37);
  KEL_METHOD GetAlbumId(int64* id) = 0;
  KEL_METHOD GetPictureDeltas(uint32* count, IPictureDelta*** deltas) = 0;
  KEL_METHOD GetAddedPictureDeltas(uint32* count, IPictureDelta*** deltas) = 0;
  KEL_METHOD GetRemovedPictureDeltas(uint32* count, IPictureDelta*** deltas) = 0;
  KEL_METHOD GetChangedPictureDeltas(uint32* count, IPictureDelta*** deltas) = 0;
};

struct IPictureDelta : IResourceDelta {
  KEL_INTERFACE_ID(0x863C4529, 0x266A, 0x4E29, 0xB5, 0x8D, 0xBD, 0x83, 0x07, 0x34, 0x39, 0x38);
  KEL_METHOD GetPictureId(int64* id) = 0;
};

// One committed change. The by-ID getters succeed with null when the change
// holds no delta for that ID.
struct IRepositoryDelta : qvIBase {
  KEL_INTERFACE_ID(0x77FA68B8, 0x7DCA, 0x4A42, 0x96, 0x3D, 0x48, 0x26, 0x4A, 0x02, 0x2A, 0xAC);
  KEL_METHOD GetCategoryDeltas(uint32* count, ICategoryDelta*** deltas) = 0;
  KEL_METHOD GetAddedCategoryDeltas(uint32* count, ICategoryDelta*** deltas) = 0;
  KEL_METHOD GetRemovedCategoryDeltas(uint32* count, ICategoryDelta*** deltas) = 0;
  KEL_METHOD GetChangedCategoryDeltas(uint32* count, ICategoryDelta*** deltas) = 0;
  KEL_METHOD GetAlbumDeltas(uint32* count, IAlbumDelta*** deltas) = 0;
  KEL_METHOD GetAddedAlbumDeltas(uint32* count, IAlbumDelta*** deltas) = 0;
  KEL_METHOD GetRemovedAlbumDeltas(uint32* count, IAlbumDelta*** deltas) = 0;
  KEL_METHOD GetChangedAlbumDeltas(uint32* count, IAlbumDelta*** deltas) = 0;
  KEL_METHOD GetCategoryDelta(int64 id, ICategoryDelta** delta) = 0;
  KEL_METHOD GetAlbumDelta(int64 id, IAlbumDelta** delta) = 0;
  KEL_METHOD GetPictureDelta(int64 id, IPictureDelta** delta) = 0;
};

}  // namespace repos
