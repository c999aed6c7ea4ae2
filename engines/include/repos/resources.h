// The repository's resources: categories, albums and pictures. A resource
// object is a copy of the stored record: setters change the copy only and
// make it dirty, Commit stores the changed fields (and reports them to the
// listeners), Update reloads the copy. Only the album's SetCover stores at
// once. Objects may be used from several threads.
#pragma once

#include "kel/ibase.h"
#include "repos/constants.h"

struct qvStringContainer;
struct qvIEnumerator;
struct IPath;
struct IProgressMonitor;

namespace image {
struct IImage;
}

// In a namespace of their own: IPicture is also the name of an OLE interface.
namespace repos {

struct ICategory;
struct IAlbum;
struct IPicture;

// What categories, albums and pictures have in common.
struct IResource : qvIBase {
  KEL_INTERFACE_ID(0x2A91A537, 0x6997, 0x4DCA, 0x8B, 0x3F, 0xCC, 0xFA, 0x8D, 0x5E, 0xC4, 0xB7);
  KEL_METHOD GetId(int64* id) = 0;
  // Counts the commits of the stored record.
  KEL_METHOD GetRevision(int32* revision) = 0;
  KEL_METHOD GetName(qvStringContainer* name) = 0;
  KEL_METHOD SetName(const qvStringContainer* name) = 0;
  KEL_METHOD GetBrief(qvStringContainer* brief) = 0;
  KEL_METHOD SetBrief(const qvStringContainer* brief) = 0;
  // The brief's first line, cut to 64 characters with an ellipsis.
  KEL_METHOD GetShortBrief(qvStringContainer* brief) = 0;
  // Whether the record is still in the repository.
  KEL_METHOD Exists(int32* exists) = 0;
  KEL_METHOD IsDirty(int32* dirty) = 0;
  // Reloads the copy, dropping uncommitted changes; REPOS_E_NOT_FOUND when
  // the record is gone.
  KEL_METHOD Update() = 0;
  // Stores the changed fields; nothing to store succeeds without a change.
  KEL_METHOD Commit() = 0;
  // A new object of the same kind for the same record, with this copy's state.
  KEL_METHOD Duplicate(IResource** copy) = 0;
};

struct ICategory : IResource {
  KEL_INTERFACE_ID(0x15235769, 0xE7EC, 0x4B9F, 0xB4, 0x11, 0xA0, 0x6A, 0x03, 0x0A, 0x58, 0x56);
  // kCategoryMain, kCategorySystem or kCategoryUser.
  KEL_METHOD GetType(int32* type) = 0;
  // One of the kAuthorize* flags; another value gives 0x80070057.
  KEL_METHOD GetAuthorizeMethod(uint32* method) = 0;
  KEL_METHOD SetAuthorizeMethod(uint32 method) = 0;
  // The visitors' password of a password category; stored encrypted for the
  // Windows user, so another user's copy reads REPOS_E_SECRET_UNREADABLE.
  KEL_METHOD GetPassword(qvStringContainer* password) = 0;
  KEL_METHOD SetPassword(const qvStringContainer* password) = 0;
  KEL_METHOD GetPasswordHint(qvStringContainer* hint) = 0;
  KEL_METHOD SetPasswordHint(const qvStringContainer* hint) = 0;
  KEL_METHOD GetAlbumCount(uint32* count) = 0;
  // In name order.
  KEL_METHOD GetAlbums(uint32* count, IAlbum*** albums) = 0;
  // Synchronises every album of the category with its folder.
  KEL_METHOD RunViewTask(IProgressMonitor* monitor) = 0;
  // mode kDeleteKeepAlbums (callers pass (1, 0, 0, monitor)) moves the
  // albums to the main category; kDeleteWithAlbums removes their records.
  // The main category gives REPOS_E_READ_ONLY. Picture files are never
  // touched.
  KEL_METHOD Delete(uint32 mode, uint32 reserved1, uint32 reserved2, IProgressMonitor* monitor) = 0;
};

struct IAlbum : IResource {
  KEL_INTERFACE_ID(0x7F3DD5C2, 0xD889, 0x4B52, 0x8B, 0xA6, 0xBF, 0xDE, 0xDB, 0x48, 0x08, 0xBA);
  KEL_METHOD GetCreateTime(int64* time) = 0;
  // The last time the album's record or its pictures changed.
  KEL_METHOD GetModifiedTime(int64* time) = 0;
  // The album's folder.
  KEL_METHOD GetLocation(IPath** location) = 0;
  // Whether the folder exists now.
  KEL_METHOD IsLocationValid(int32* valid) = 0;
  KEL_METHOD GetCategoryId(int64* id) = 0;
  KEL_METHOD SetCategoryId(int64 id) = 0;
  KEL_METHOD GetCategory(ICategory** category) = 0;
  // kSortBy* and kSortAscending/kSortDescending: the order of GetPictures.
  KEL_METHOD GetSortMethod(int32* method) = 0;
  KEL_METHOD SetSortMethod(int32 method) = 0;
  KEL_METHOD GetSortDirection(int32* direction) = 0;
  KEL_METHOD SetSortDirection(int32 direction) = 0;
  KEL_METHOD HasCover(int32* hasCover) = 0;
  // The stored cover; null (and success) when the album has none. Callers
  // pass a null monitor.
  KEL_METHOD GetCover(IProgressMonitor* monitor, image::IImage** cover) = 0;
  // Stores the cover at once (a null image removes it) and reports
  // kAlbumChangeCover.
  KEL_METHOD SetCover(image::IImage* cover) = 0;
  // pictures: kPicturesShared, kPicturesUnshared or kPicturesAll.
  KEL_METHOD GetPictureCount(uint32 pictures, uint32* count) = 0;
  KEL_METHOD GetPictures(uint32 pictures, uint32* count, IPicture*** list) = 0;
  // The same pictures one by one; the elements answer IPicture.
  KEL_METHOD GetPictureEnumerator(uint32 pictures, qvIEnumerator** enumerator) = 0;
  // Checks the folder and, when it exists, synchronises the pictures with it.
  KEL_METHOD RunLocationTask(IProgressMonitor* monitor) = 0;
  // Makes `location` the album's folder and synchronises with it; pictures
  // whose file names are found there keep their records and share flags.
  KEL_METHOD Relocate(IPath* location, IProgressMonitor* monitor) = 0;
  // Removes the album's records and cached images; the folder and its
  // files are left as they are.
  KEL_METHOD Delete(IProgressMonitor* monitor) = 0;
};

struct IPicture : IResource {
  KEL_INTERFACE_ID(0x15090B14, 0x019A, 0x4D2F, 0x8B, 0x61, 0xED, 0xB2, 0x36, 0x8D, 0xC7, 0xE1);
  KEL_METHOD GetAlbumId(int64* id) = 0;
  KEL_METHOD GetAlbum(IAlbum** album) = 0;
  // The picture file.
  KEL_METHOD GetLocation(IPath** location) = 0;
  KEL_METHOD GetShare(int32* shared) = 0;
  KEL_METHOD SetShare(int32 shared) = 0;
  // The file's name within the album's folder.
  KEL_METHOD GetFileName(qvStringContainer* name) = 0;
  // Size, modification time, format and picture size as last scanned.
  KEL_METHOD GetFileSize(int64* size) = 0;
  KEL_METHOD GetFileModifiedTime(int64* time) = 0;
  // A format of the image service (image::kFormat*).
  KEL_METHOD GetImageFormat(int32* format) = 0;
  KEL_METHOD GetImageWidth(uint32* width) = 0;
  KEL_METHOD GetImageHeight(uint32* height) = 0;
  // Whether an image of kind (kImage*) is in the cache and was made from
  // the file as last scanned.
  KEL_METHOD IsImageCached(int32 kind, int32* cached) = 0;
  // The size GetImage(kind) gives.
  KEL_METHOD GetImageSize(int32 kind, uint32* width, uint32* height) = 0;
  // The picture's size fitted into width x height; variant kCustomSizeFit or
  // kCustomSizeFill.
  KEL_METHOD GetCustomImageSize(uint32 width, uint32 height, uint32* fittedWidth, uint32* fittedHeight,
                                int32 variant) = 0;
  // The picture as an image of kind; cached kinds come from the cache when
  // the file's size and time still match. Safe from many threads at once.
  KEL_METHOD GetImage(int32 kind, image::IImage** image) = 0;
};

}  // namespace repos
