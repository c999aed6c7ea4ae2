// An album of the repository: a folder, its pictures, a cover.
#pragma once

#include "records.h"
#include "resource_object.h"

namespace repos {

// Presents one album record as an IAlbum object. The store and the record are handed to the
// ResourceObject base, and Album names itself as a template argument beside its interface and
// record type. The static functions tie it to its storage: the table name, the loading of a record
// by ID and the comparison of two records. MakeAlbum returns such an object behind an interface
// pointer, as Category::GetAlbums uses it for each album it lists.
class Album final : public ResourceObject<IAlbum, AlbumRecord, Album> {
 public:
  Album(std::shared_ptr<Store> store, AlbumRecord record) : ResourceObject(std::move(store), std::move(record)) {}

  static const char* Table() { return "albums"; }
  // The result is LoadAlbum's own optional, so a caller has to handle an empty one.
  static std::optional<AlbumRecord> Reload(engines::Database& db, int64 id) { return LoadAlbum(db, id); }
  static uint32 Differences(const AlbumRecord& a, const AlbumRecord& b);
  Change MakeCommit(const AlbumRecord& stored, const AlbumRecord& current, uint32 flags);

  KEL_METHOD GetCreateTime(int64* time) override;
  KEL_METHOD GetModifiedTime(int64* time) override;
  KEL_METHOD GetLocation(IPath** location) override;
  KEL_METHOD IsLocationValid(int32* valid) override;
  KEL_METHOD GetCategoryId(int64* id) override;
  KEL_METHOD SetCategoryId(int64 id) override;
  KEL_METHOD GetCategory(ICategory** category) override;
  KEL_METHOD GetSortMethod(int32* method) override;
  KEL_METHOD SetSortMethod(int32 method) override;
  KEL_METHOD GetSortDirection(int32* direction) override;
  KEL_METHOD SetSortDirection(int32 direction) override;
  KEL_METHOD HasCover(int32* hasCover) override;
  KEL_METHOD GetCover(IProgressMonitor* monitor, image::IImage** cover) override;
  KEL_METHOD SetCover(image::IImage* cover) override;
  KEL_METHOD GetPictureCount(uint32 pictures, uint32* count) override;
  KEL_METHOD GetPictures(uint32 pictures, uint32* count, IPicture*** list) override;
  KEL_METHOD GetPictureEnumerator(uint32 pictures, qvIEnumerator** enumerator) override;
  KEL_METHOD RunLocationTask(IProgressMonitor* monitor) override;
  KEL_METHOD Relocate(IPath* location, IProgressMonitor* monitor) override;
  KEL_METHOD Delete(IProgressMonitor* monitor) override;

 private:
  friend class ResourceObject<IAlbum, AlbumRecord, Album>;
  // Private, so outside code cannot delete an album or create one on the stack; the friend
  // declaration gives the base access.
  ~Album() = default;
  std::vector<kelcore::InterfacePtr<IPicture>> Pictures(uint32 set);
};

// The record is taken by value, so a caller that is done with its copy can move it in.
kelcore::InterfacePtr<IAlbum> MakeAlbum(const std::shared_ptr<Store>& store, AlbumRecord record);
// A cover image as the repository stores it (a JPEG), or nothing for null.
std::vector<unsigned char> EncodeCover(Store& store, image::IImage* cover);

}  // namespace repos
