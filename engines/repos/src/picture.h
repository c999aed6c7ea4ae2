// A picture of an album: a file in the album's folder, as last scanned.
#pragma once

#include "records.h"
#include "resource_object.h"

namespace repos {

// The class passes itself as the last template argument, which lets ResourceObject use Table,
// Reload, Differences and MakeCommit without virtual calls. Their names and signatures are
// therefore part of the contract with the base.
class Picture final : public ResourceObject<IPicture, PictureRecord, Picture> {
 public:
  Picture(std::shared_ptr<Store> store, PictureRecord record) : ResourceObject(std::move(store), std::move(record)) {}

  static const char* Table() { return "pictures"; }
  // Reads the album's row along with the picture's, so the folder is the album's present one;
  // empty when the picture is gone.
  static std::optional<PictureRecord> Reload(engines::Database& db, int64 id) { return LoadPicture(db, id); }
  static uint32 Differences(const PictureRecord& a, const PictureRecord& b);
  Change MakeCommit(const PictureRecord& stored, const PictureRecord& current, uint32 flags);

  KEL_METHOD GetAlbumId(int64* id) override;
  KEL_METHOD GetAlbum(IAlbum** album) override;
  KEL_METHOD GetLocation(IPath** location) override;
  KEL_METHOD GetShare(int32* shared) override;
  KEL_METHOD SetShare(int32 shared) override;
  KEL_METHOD GetFileName(qvStringContainer* name) override;
  KEL_METHOD GetFileSize(int64* size) override;
  KEL_METHOD GetFileModifiedTime(int64* time) override;
  KEL_METHOD GetImageFormat(int32* format) override;
  KEL_METHOD GetImageWidth(uint32* width) override;
  KEL_METHOD GetImageHeight(uint32* height) override;
  KEL_METHOD IsImageCached(int32 kind, int32* cached) override;
  KEL_METHOD GetImageSize(int32 kind, uint32* width, uint32* height) override;
  KEL_METHOD GetCustomImageSize(uint32 width, uint32 height, uint32* fittedWidth, uint32* fittedHeight,
                                int32 variant) override;
  KEL_METHOD GetImage(int32 kind, image::IImage** image) override;

 private:
  friend class ResourceObject<IPicture, PictureRecord, Picture>;
  // Private, so the object cannot live on the stack or be deleted by its users; the friend
  // declaration leaves that to the base.
  ~Picture() = default;
};

// Takes over the record and keeps the store alive through its shared pointer.
kelcore::InterfacePtr<IPicture> MakePicture(const std::shared_ptr<Store>& store, PictureRecord record);

}  // namespace repos
