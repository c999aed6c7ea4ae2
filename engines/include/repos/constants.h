// Values shared by the repository module and its callers: access kinds,
// category types, picture sets and image kinds, sort orders, delta types and
// change flags (the numbers of the user-interface library's type library),
// and the module's result codes.
#pragma once

#include "kel/base.h"
#include "kel/results.h"

namespace repos {

// Access kinds of a category (its authorize method); usable as a mask.
enum : uint32 {
  kAuthorizePublic = 0x1,
  kAuthorizePassword = 0x2,
  kAuthorizeRequest = 0x4,
  kAuthorizePrivate = 0x8000,
  kAuthorizeAny = 0x8007,
};

// Category types. The main category has the ID 0 and is never deleted.
enum : int32 { kCategoryMain = 0, kCategorySystem = 1, kCategoryUser = 2 };
inline constexpr int64 kMainCategoryId = 0;

// ICategory::Delete modes: move the category's albums to the main category
// (what callers pass), or delete the albums with it.
enum : uint32 { kDeleteWithAlbums = 0, kDeleteKeepAlbums = 1 };

// Picture sets of an album.
enum : uint32 { kPicturesShared = 1, kPicturesUnshared = 2, kPicturesAll = 3 };

// Sort methods and directions of an album's pictures.
enum : int32 { kSortByName = 0, kSortBySize = 1, kSortByModificationTime = 2 };
enum : int32 { kSortAscending = 0, kSortDescending = 1 };

// Image kinds of a picture, in the one list that the repository, the
// node's image requests and the pages' image addresses read:
//   X(name, code, side of the square box it is fitted into, never enlarged
//     (0: the picture at its own size), kept in the image cache, the suffix
//     of its address)
#define REPOS_IMAGE_KINDS(X)              \
  X(Normal, 0, 640, true, "n1")           \
  X(SmallNormal, 1, 320, true, "n2")      \
  X(Thumbnail, 2, 120, true, "b1")        \
  X(SmallThumbnail, 3, 60, true, "b2")    \
  X(Full, 4, 1600, false, "f")            \
  X(Original, 5, 0, false, "o")

enum : int32 {
#define REPOS_IMAGE_KIND_CODE(name, code, ...) kImage##name = code,
  REPOS_IMAGE_KINDS(REPOS_IMAGE_KIND_CODE)
#undef REPOS_IMAGE_KIND_CODE
};

// The address suffixes of the kinds, by code.
inline constexpr const char* kImageKindSuffixes[] = {
#define REPOS_IMAGE_KIND_SUFFIX(name, code, side, cached, suffix) suffix,
    REPOS_IMAGE_KINDS(REPOS_IMAGE_KIND_SUFFIX)
#undef REPOS_IMAGE_KIND_SUFFIX
};
inline constexpr int32 kImageKindCount = sizeof(kImageKindSuffixes) / sizeof(kImageKindSuffixes[0]);

// Variants of IPicture::GetCustomImageSize: fitted without enlarging, or
// fitted so that it fills the box (enlarged when smaller).
enum : int32 { kCustomSizeFit = 0, kCustomSizeFill = 1 };

// Delta types.
enum : int32 { kDeltaAdded = 0, kDeltaRemoved = 1, kDeltaChanged = 2 };

// Change flags of a delta; an added or removed resource carries kChangeTotal.
enum : uint32 {
  kChangeName = 0x100,
  kChangeBrief = 0x200,
  kChangeTotal = 0xFFFFFFFF,
  // Categories.
  kCategoryChangeAuthorizeMethod = 0x20,
  kCategoryChangePassword = 0x40,
  kCategoryChangePasswordHint = 0x80,
  kCategoryChangeAlbums = 0x10000,
  // Albums.
  kAlbumChangeCategory = 0x10,
  kAlbumChangeSortMethod = 0x20,
  kAlbumChangeSortDirection = 0x40,
  kAlbumChangePictures = 0x10000,
  kAlbumChangeLocation = 0x20000,
  kAlbumChangeCover = 0x40000,
  kAlbumChangeSynchronize = 0x80000,
  // Pictures.
  kPictureChangeShare = 0x10,
  kPictureChangeLocation = 0x20000,
  kPictureChangeImage = 0x40000,
};

}  // namespace repos

// Failures of the repository module beside the framework's codes.
#define REPOS_E_NOT_OPEN KEL_RESULT(0x80590001)          // Open has not succeeded, or Close was called
#define REPOS_E_ALREADY_OPEN KEL_RESULT(0x80590002)
#define REPOS_E_NOT_FOUND KEL_RESULT(0x80590003)         // the resource is no longer in the repository
#define REPOS_E_DATABASE KEL_RESULT(0x80590004)          // the database refused a read or write
#define REPOS_E_DAMAGED KEL_RESULT(0x80590005)           // the database file is damaged: see the data service
#define REPOS_E_SCHEMA KEL_RESULT(0x80590006)            // the database has another schema version: see the data service
#define REPOS_E_LOCATION_MISSING KEL_RESULT(0x80590007)  // the folder does not exist
#define REPOS_E_READ_ONLY KEL_RESULT(0x80590008)         // the main category cannot be deleted or retyped
#define REPOS_E_IN_TRANSACTION KEL_RESULT(0x80590009)    // this thread already has an open transaction
#define REPOS_E_SECRET_UNREADABLE KEL_RESULT(0x8059000A) // a stored password cannot be decrypted by this user
