// Interfaces of the repository module (repos): the repository, its
// categories, albums and pictures, the descriptions new ones are made from,
// the change records it reports and the listener it reports them to.
//
// Conventions of every method: the result is negative on failure. Texts are
// UTF-8 string containers; the caller owns them and the callee fills them.
// Booleans are 32-bit (non-zero is true). IDs are signed 64-bit, negative for
// none. Times are microseconds since 1970-01-01 00:00 UTC. A list comes back
// as a count and a KEL_Alloc'd array of referenced objects: the caller
// releases every element and frees the array with KEL_Free. Every object
// handed out through an out pointer is referenced for the caller.
//
// The interfaces start with the three methods of the framework's base
// interface, which has the COM base interface's ID and slots; they derive
// from IUnknown for that layout.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "kel/base.h"

struct qvStringContainer;
struct qvIFile;
struct qvIEnumerator;
struct IPath;
struct IProgressMonitor;
struct IRepositoryOperation;
struct IOperationListener;

namespace image {
struct IImage;
}

// In a namespace of their own: IPicture is also the name of an OLE interface.
namespace repos {

struct ICategory;
struct IAlbum;
struct IPicture;
struct ICategoryInfo;
struct IAlbumInfo;
struct IRepositoryListener;
struct IRepositoryTransaction;
struct ICategoryDelta;
struct IAlbumDelta;
struct IPictureDelta;

// Class IDs of the module's creatable objects.
inline constexpr CLSID CLSID_Repository = {0x6b92131e, 0xb208, 0x47fb, {0xbe, 0x02, 0x66, 0xde, 0x2e, 0xae, 0xa7, 0x8e}};
inline constexpr CLSID CLSID_CategoryInfo = {0x68622a21, 0xb0a7, 0x4b21, {0xab, 0x48, 0x7e, 0xff, 0x8d, 0x3c, 0x96, 0x1f}};
inline constexpr CLSID CLSID_AlbumInfo = {0x2ffda157, 0x469e, 0x4ba1, {0xa4, 0x8b, 0x24, 0xe6, 0x3e, 0xf7, 0xcb, 0x12}};

// Access kinds of a category (its authorize method), usable as a mask.
enum : uint32 {
  kAuthorizePublic = 0x1,
  kAuthorizePassword = 0x2,
  kAuthorizeRequest = 0x4,
  kAuthorizePrivate = 0x8000,
  kAuthorizeAny = kAuthorizePublic | kAuthorizePassword | kAuthorizeRequest | kAuthorizePrivate
};

// Category types.
enum : int32 { kCategoryMain = 0, kCategorySystem = 1, kCategoryUser = 2 };

// Picture sets of an album.
enum : uint32 { kPicturesShared = 1, kPicturesUnshared = 2, kPicturesAll = 3 };

// Delta types.
enum : int32 { kDeltaAdded = 0, kDeltaRemoved = 1, kDeltaChanged = 2 };

inline constexpr IID IID_IRepositoryTransaction = {0xf8f7dc61, 0xfd2e, 0x4315, {0xae, 0x1e, 0xe9, 0xee, 0x91, 0x7d, 0xa1, 0xf7}};

// A group of commits that reach the listeners as one change.
struct IRepositoryTransaction : public IUnknown {
  // Commits what was committed since the repository's BeginTransaction.
  virtual qvresult STDMETHODCALLTYPE Commit() = 0;
};

inline constexpr IID IID_IResource = {0x2a91a537, 0x6997, 0x4dca, {0x8b, 0x3f, 0xcc, 0xfa, 0x8d, 0x5e, 0xc4, 0xb7}};

// What categories, albums and pictures have in common. Setters change the
// object only; Commit stores it, Update reloads it from the repository.
struct IResource : public IUnknown {
  virtual qvresult STDMETHODCALLTYPE GetId(int64* id) = 0;
  virtual qvresult STDMETHODCALLTYPE GetRevision(int32* revision) = 0;
  virtual qvresult STDMETHODCALLTYPE GetName(qvStringContainer* name) = 0;
  virtual qvresult STDMETHODCALLTYPE SetName(const qvStringContainer* name) = 0;
  virtual qvresult STDMETHODCALLTYPE GetBrief(qvStringContainer* brief) = 0;
  virtual qvresult STDMETHODCALLTYPE SetBrief(const qvStringContainer* brief) = 0;
  virtual qvresult STDMETHODCALLTYPE GetShortBrief(qvStringContainer* brief) = 0;
  virtual qvresult STDMETHODCALLTYPE Exists(int32* exists) = 0;
  virtual qvresult STDMETHODCALLTYPE IsDirty(int32* dirty) = 0;
  virtual qvresult STDMETHODCALLTYPE Update() = 0;
  virtual qvresult STDMETHODCALLTYPE Commit() = 0;
  // A new object of the same kind for the same resource.
  virtual qvresult STDMETHODCALLTYPE Duplicate(IResource** copy) = 0;
};

inline constexpr IID IID_ICategory = {0x15235769, 0xe7ec, 0x4b9f, {0xb4, 0x11, 0xa0, 0x6a, 0x03, 0x0a, 0x58, 0x56}};

struct ICategory : public IResource {
  // kCategoryMain, kCategorySystem or kCategoryUser.
  virtual qvresult STDMETHODCALLTYPE GetType(int32* type) = 0;
  // One of the kAuthorize* flags.
  virtual qvresult STDMETHODCALLTYPE GetAuthorizeMethod(uint32* method) = 0;
  virtual qvresult STDMETHODCALLTYPE SetAuthorizeMethod(uint32 method) = 0;
  virtual qvresult STDMETHODCALLTYPE GetPassword(qvStringContainer* password) = 0;
  virtual qvresult STDMETHODCALLTYPE SetPassword(const qvStringContainer* password) = 0;
  virtual qvresult STDMETHODCALLTYPE GetPasswordHint(qvStringContainer* hint) = 0;
  virtual qvresult STDMETHODCALLTYPE SetPasswordHint(const qvStringContainer* hint) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAlbumCount(uint32* count) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAlbums(uint32* count, IAlbum*** albums) = 0;
  virtual qvresult STDMETHODCALLTYPE RunViewTask(IProgressMonitor* monitor) = 0;
  // Callers delete a user category with (1, 0, 0, monitor).
  virtual qvresult STDMETHODCALLTYPE Delete(uint32 mode, uint32 reserved1, uint32 reserved2,
                                            IProgressMonitor* monitor) = 0;
};

inline constexpr IID IID_IAlbum = {0x7f3dd5c2, 0xd889, 0x4b52, {0x8b, 0xa6, 0xbf, 0xde, 0xdb, 0x48, 0x08, 0xba}};

struct IAlbum : public IResource {
  virtual qvresult STDMETHODCALLTYPE GetCreateTime(int64* time) = 0;
  virtual qvresult STDMETHODCALLTYPE GetModifiedTime(int64* time) = 0;
  // The album's folder; null when it has none.
  virtual qvresult STDMETHODCALLTYPE GetLocation(IPath** location) = 0;
  virtual qvresult STDMETHODCALLTYPE IsLocationValid(int32* valid) = 0;
  virtual qvresult STDMETHODCALLTYPE GetCategoryId(int64* id) = 0;
  virtual qvresult STDMETHODCALLTYPE SetCategoryId(int64 id) = 0;
  virtual qvresult STDMETHODCALLTYPE GetCategory(ICategory** category) = 0;
  // Sort method and direction carry the values of the type library's enums.
  virtual qvresult STDMETHODCALLTYPE GetSortMethod(int32* method) = 0;
  virtual qvresult STDMETHODCALLTYPE SetSortMethod(int32 method) = 0;
  virtual qvresult STDMETHODCALLTYPE GetSortDirection(int32* direction) = 0;
  virtual qvresult STDMETHODCALLTYPE SetSortDirection(int32 direction) = 0;
  virtual qvresult STDMETHODCALLTYPE HasCover(int32* hasCover) = 0;
  // Callers pass a null monitor; the cover is null when the album has none.
  virtual qvresult STDMETHODCALLTYPE GetCover(IProgressMonitor* monitor, image::IImage** cover) = 0;
  // A null image removes the cover.
  virtual qvresult STDMETHODCALLTYPE SetCover(image::IImage* cover) = 0;
  // pictures: one of kPicturesShared, kPicturesUnshared, kPicturesAll.
  virtual qvresult STDMETHODCALLTYPE GetPictureCount(uint32 pictures, uint32* count) = 0;
  virtual qvresult STDMETHODCALLTYPE GetPictures(uint32 pictures, uint32* count, IPicture*** list) = 0;
  // Elements answer IPicture.
  virtual qvresult STDMETHODCALLTYPE GetPictureEnumerator(uint32 pictures, qvIEnumerator** enumerator) = 0;
  virtual qvresult STDMETHODCALLTYPE RunLocationTask(IProgressMonitor* monitor) = 0;
  virtual qvresult STDMETHODCALLTYPE Relocate(IPath* location, IProgressMonitor* monitor) = 0;
  virtual qvresult STDMETHODCALLTYPE Delete(IProgressMonitor* monitor) = 0;
};

inline constexpr IID IID_IPicture = {0x15090b14, 0x019a, 0x4d2f, {0x8b, 0x61, 0xed, 0xb2, 0x36, 0x8d, 0xc7, 0xe1}};

struct IPicture : public IResource {
  virtual qvresult STDMETHODCALLTYPE GetAlbumId(int64* id) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAlbum(IAlbum** album) = 0;
  virtual qvresult STDMETHODCALLTYPE GetLocation(IPath** location) = 0;
  virtual qvresult STDMETHODCALLTYPE GetShare(int32* shared) = 0;
  virtual qvresult STDMETHODCALLTYPE SetShare(int32 shared) = 0;
  virtual qvresult STDMETHODCALLTYPE GetFileName(qvStringContainer* name) = 0;
  virtual qvresult STDMETHODCALLTYPE GetFileSize(int64* size) = 0;
  virtual qvresult STDMETHODCALLTYPE GetFileModifiedTime(int64* time) = 0;
  // A format ID of the image service.
  virtual qvresult STDMETHODCALLTYPE GetImageFormat(int32* format) = 0;
  virtual qvresult STDMETHODCALLTYPE GetImageWidth(uint32* width) = 0;
  virtual qvresult STDMETHODCALLTYPE GetImageHeight(uint32* height) = 0;
  // kind: a picture image type of the type library (normal, thumbnail...).
  virtual qvresult STDMETHODCALLTYPE IsImageCached(int32 kind, int32* cached) = 0;
  virtual qvresult STDMETHODCALLTYPE GetImageSize(int32 kind, uint32* width, uint32* height) = 0;
  // The size the picture takes fitted into width x height; callers pass
  // variant 0 or 1.
  virtual qvresult STDMETHODCALLTYPE GetCustomImageSize(uint32 width, uint32 height, uint32* fittedWidth,
                                                        uint32* fittedHeight, int32 variant) = 0;
  virtual qvresult STDMETHODCALLTYPE GetImage(int32 kind, image::IImage** image) = 0;
};

inline constexpr IID IID_ICategoryInfo = {0x0013949a, 0xb6d2, 0x4517, {0x83, 0x5b, 0x94, 0x76, 0x71, 0x89, 0x31, 0x27}};

// The description a new category is created from.
struct ICategoryInfo : public IUnknown {
  virtual qvresult STDMETHODCALLTYPE GetName(qvStringContainer* name) = 0;
  virtual qvresult STDMETHODCALLTYPE SetName(const qvStringContainer* name) = 0;
  virtual qvresult STDMETHODCALLTYPE GetBrief(qvStringContainer* brief) = 0;
  virtual qvresult STDMETHODCALLTYPE SetBrief(const qvStringContainer* brief) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAuthorizeMethod(uint32* method) = 0;
  virtual qvresult STDMETHODCALLTYPE SetAuthorizeMethod(uint32 method) = 0;
  virtual qvresult STDMETHODCALLTYPE GetPassword(qvStringContainer* password) = 0;
  virtual qvresult STDMETHODCALLTYPE SetPassword(const qvStringContainer* password) = 0;
  virtual qvresult STDMETHODCALLTYPE GetPasswordHint(qvStringContainer* hint) = 0;
  virtual qvresult STDMETHODCALLTYPE SetPasswordHint(const qvStringContainer* hint) = 0;
};

inline constexpr IID IID_IAlbumInfo = {0xb62bab3e, 0x09bc, 0x49a4, {0xbe, 0xa8, 0xf6, 0xba, 0xf1, 0x0a, 0x2f, 0x07}};

// The description a new album is created from.
struct IAlbumInfo : public IUnknown {
  virtual qvresult STDMETHODCALLTYPE GetLocation(IPath** location) = 0;
  virtual qvresult STDMETHODCALLTYPE SetLocation(IPath* location) = 0;
  virtual qvresult STDMETHODCALLTYPE GetCategoryId(int64* id) = 0;
  virtual qvresult STDMETHODCALLTYPE SetCategoryId(int64 id) = 0;
  virtual qvresult STDMETHODCALLTYPE GetName(qvStringContainer* name) = 0;
  virtual qvresult STDMETHODCALLTYPE SetName(const qvStringContainer* name) = 0;
  virtual qvresult STDMETHODCALLTYPE GetBrief(qvStringContainer* brief) = 0;
  virtual qvresult STDMETHODCALLTYPE SetBrief(const qvStringContainer* brief) = 0;
  virtual qvresult STDMETHODCALLTYPE GetCover(image::IImage** cover) = 0;
  virtual qvresult STDMETHODCALLTYPE SetCover(image::IImage* cover) = 0;
};

inline constexpr IID IID_IResourceDelta = {0xa0507af2, 0xca6c, 0x4da4, {0xaf, 0x59, 0x14, 0xf8, 0x54, 0x81, 0x4c, 0x3e}};

// The change of one resource within a committed change.
struct IResourceDelta : public IUnknown {
  virtual qvresult STDMETHODCALLTYPE GetResourceId(int64* id) = 0;
  // kDeltaAdded, kDeltaRemoved or kDeltaChanged.
  virtual qvresult STDMETHODCALLTYPE GetType(int32* type) = 0;
  // The change flags of the type library's *ChangeFlagsEnum; all bits set
  // for a total change.
  virtual qvresult STDMETHODCALLTYPE GetChangeFlags(uint32* flags) = 0;
};

inline constexpr IID IID_ICategoryDelta = {0xab0e4e97, 0x618e, 0x47ef, {0x80, 0xa1, 0x80, 0x67, 0x84, 0xa3, 0x0c, 0x55}};

struct ICategoryDelta : public IResourceDelta {
  virtual qvresult STDMETHODCALLTYPE GetCategoryId(int64* id) = 0;
};

inline constexpr IID IID_IAlbumDelta = {0x5440a5ff, 0xe6b7, 0x4a86, {0xa2, 0x55, 0x6a, 0xbd, 0x31, 0x2b, 0x93, 0x37}};

struct IAlbumDelta : public IResourceDelta {
  virtual qvresult STDMETHODCALLTYPE GetPictureDeltas(uint32* count, IPictureDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAddedPictureDeltas(uint32* count, IPictureDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetRemovedPictureDeltas(uint32* count, IPictureDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetChangedPictureDeltas(uint32* count, IPictureDelta*** deltas) = 0;
};

inline constexpr IID IID_IPictureDelta = {0x863c4529, 0x266a, 0x4e29, {0xb5, 0x8d, 0xbd, 0x83, 0x07, 0x34, 0x39, 0x38}};

struct IPictureDelta : public IResourceDelta {
  virtual qvresult STDMETHODCALLTYPE GetPictureId(int64* id) = 0;
};

inline constexpr IID IID_IRepositoryDelta = {0x77fa68b8, 0x7dca, 0x4a42, {0x96, 0x3d, 0x48, 0x26, 0x4a, 0x02, 0x2a, 0xac}};

// One committed change of the repository. The by-ID getters succeed with
// null when the change holds no delta for that ID.
struct IRepositoryDelta : public IUnknown {
  virtual qvresult STDMETHODCALLTYPE GetCategoryDeltas(uint32* count, ICategoryDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAddedCategoryDeltas(uint32* count, ICategoryDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetRemovedCategoryDeltas(uint32* count, ICategoryDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetChangedCategoryDeltas(uint32* count, ICategoryDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAlbumDeltas(uint32* count, IAlbumDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAddedAlbumDeltas(uint32* count, IAlbumDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetRemovedAlbumDeltas(uint32* count, IAlbumDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetChangedAlbumDeltas(uint32* count, IAlbumDelta*** deltas) = 0;
  virtual qvresult STDMETHODCALLTYPE GetCategoryDelta(int64 id, ICategoryDelta** delta) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAlbumDelta(int64 id, IAlbumDelta** delta) = 0;
  virtual qvresult STDMETHODCALLTYPE GetPictureDelta(int64 id, IPictureDelta** delta) = 0;
};

inline constexpr IID IID_IRepositoryListener = {0xb38bbd7c, 0x3e6f, 0x4406, {0x97, 0xf4, 0x11, 0x4b, 0x53, 0x7c, 0xa5, 0x3b}};

// Implemented by the repository's clients. Called on the module's own
// threads, once per committed change; the delta stays valid while a
// reference to it is held.
struct IRepositoryListener : public IUnknown {
  virtual qvresult STDMETHODCALLTYPE OnRepositoryChange(IRepositoryDelta* delta) = 0;
};

inline constexpr IID IID_IRepository = {0x7dd2f15e, 0x7fae, 0x4867, {0x84, 0x09, 0x49, 0xc7, 0x2d, 0xf2, 0xf2, 0x1d}};

struct IRepository : public IUnknown {
  // Callers open with (profile folder, 0, 0) and close with 0.
  virtual qvresult STDMETHODCALLTYPE Open(qvIFile* profileFolder, uint32 flags, uint32 reserved) = 0;
  virtual qvresult STDMETHODCALLTYPE Close(uint32 flags) = 0;
  virtual qvresult STDMETHODCALLTYPE GetId(qvStringContainer* id) = 0;
  // A version word: major 8 bits, minor 8 bits, build 16 bits.
  virtual qvresult STDMETHODCALLTYPE GetVersion(uint32* version) = 0;
  // Named texts kept with the repository; an absent one comes back empty.
  virtual qvresult STDMETHODCALLTYPE GetProperty(const char* name, qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetProperty(const char* name, const qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE AddListener(IRepositoryListener* listener) = 0;
  virtual qvresult STDMETHODCALLTYPE RemoveListener(IRepositoryListener* listener) = 0;
  virtual qvresult STDMETHODCALLTYPE GetMainCategory(ICategory** category) = 0;
  // mask: kAuthorize* flags of the categories to count or list; the main
  // category is never among them.
  virtual qvresult STDMETHODCALLTYPE GetCategoryCount(uint32 mask, uint32* count) = 0;
  virtual qvresult STDMETHODCALLTYPE GetCategories(uint32 mask, uint32* count, ICategory*** categories) = 0;
  // The by-ID getters may succeed with null for an unknown ID.
  virtual qvresult STDMETHODCALLTYPE GetCategory(int64 id, ICategory** category) = 0;
  virtual qvresult STDMETHODCALLTYPE CreateCategory(ICategoryInfo* info, IProgressMonitor* monitor,
                                                    ICategory** category) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAlbumCount(uint32* count) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAlbums(uint32* count, IAlbum*** albums) = 0;
  virtual qvresult STDMETHODCALLTYPE GetAlbum(int64 id, IAlbum** album) = 0;
  virtual qvresult STDMETHODCALLTYPE CreateAlbum(IAlbumInfo* info, IProgressMonitor* monitor, IAlbum** album) = 0;
  virtual qvresult STDMETHODCALLTYPE GetPicture(int64 id, IPicture** picture) = 0;
  virtual qvresult STDMETHODCALLTYPE BeginTransaction(IRepositoryTransaction** transaction) = 0;
  virtual qvresult STDMETHODCALLTYPE StartWithSynchronize(IProgressMonitor* monitor) = 0;
  virtual qvresult STDMETHODCALLTYPE StartWithoutSynchronize(IProgressMonitor* monitor) = 0;
  // Takes the operation over and runs it on the module's threads, reporting
  // to monitor and ending with listener's OnDone; a failure means it was
  // not taken.
  virtual qvresult STDMETHODCALLTYPE RunOperation(IRepositoryOperation* operation, IProgressMonitor* monitor,
                                                  IOperationListener* listener) = 0;
};

}  // namespace repos

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(repos::IRepositoryTransaction, 0xf8f7dc61, 0xfd2e, 0x4315, 0xae, 0x1e, 0xe9, 0xee, 0x91, 0x7d, 0xa1, 0xf7)
__CRT_UUID_DECL(repos::IResource, 0x2a91a537, 0x6997, 0x4dca, 0x8b, 0x3f, 0xcc, 0xfa, 0x8d, 0x5e, 0xc4, 0xb7)
__CRT_UUID_DECL(repos::ICategory, 0x15235769, 0xe7ec, 0x4b9f, 0xb4, 0x11, 0xa0, 0x6a, 0x03, 0x0a, 0x58, 0x56)
__CRT_UUID_DECL(repos::IAlbum, 0x7f3dd5c2, 0xd889, 0x4b52, 0x8b, 0xa6, 0xbf, 0xde, 0xdb, 0x48, 0x08, 0xba)
__CRT_UUID_DECL(repos::IPicture, 0x15090b14, 0x019a, 0x4d2f, 0x8b, 0x61, 0xed, 0xb2, 0x36, 0x8d, 0xc7, 0xe1)
__CRT_UUID_DECL(repos::ICategoryInfo, 0x0013949a, 0xb6d2, 0x4517, 0x83, 0x5b, 0x94, 0x76, 0x71, 0x89, 0x31, 0x27)
__CRT_UUID_DECL(repos::IAlbumInfo, 0xb62bab3e, 0x09bc, 0x49a4, 0xbe, 0xa8, 0xf6, 0xba, 0xf1, 0x0a, 0x2f, 0x07)
__CRT_UUID_DECL(repos::IResourceDelta, 0xa0507af2, 0xca6c, 0x4da4, 0xaf, 0x59, 0x14, 0xf8, 0x54, 0x81, 0x4c, 0x3e)
__CRT_UUID_DECL(repos::ICategoryDelta, 0xab0e4e97, 0x618e, 0x47ef, 0x80, 0xa1, 0x80, 0x67, 0x84, 0xa3, 0x0c, 0x55)
__CRT_UUID_DECL(repos::IAlbumDelta, 0x5440a5ff, 0xe6b7, 0x4a86, 0xa2, 0x55, 0x6a, 0xbd, 0x31, 0x2b, 0x93, 0x37)
__CRT_UUID_DECL(repos::IPictureDelta, 0x863c4529, 0x266a, 0x4e29, 0xb5, 0x8d, 0xbd, 0x83, 0x07, 0x34, 0x39, 0x38)
__CRT_UUID_DECL(repos::IRepositoryDelta, 0x77fa68b8, 0x7dca, 0x4a42, 0x96, 0x3d, 0x48, 0x26, 0x4a, 0x02, 0x2a, 0xac)
__CRT_UUID_DECL(repos::IRepositoryListener, 0xb38bbd7c, 0x3e6f, 0x4406, 0x97, 0xf4, 0x11, 0x4b, 0x53, 0x7c, 0xa5, 0x3b)
__CRT_UUID_DECL(repos::IRepository, 0x7dd2f15e, 0x7fae, 0x4867, 0x84, 0x09, 0x49, 0xc7, 0x2d, 0xf2, 0xf2, 0x1d)
#endif
