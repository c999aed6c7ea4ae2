/*
 * Implements an album as an object over a record in memory and a row in the store's database.
 * Getters mostly answer from the record, and simple setters check their value and change the
 * record through Modify. Differences expresses changed fields as flags, and MakeCommit turns such
 * flags into a row update and a change report. Covers, relocation and deletion go to the store
 * directly; SetCover and Relocate bring the record into line only after that has succeeded. Errors
 * are thrown inside KEL::Guarded.
 */
#include "album.h"

#include "category.h"
#include "files.h"
#include "folder_sync.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/ref_count.h"
#include "picture.h"
#include "row_update.h"

namespace repos {
namespace {

// The cover is kept as a JPEG of this quality at the size it was given.
constexpr int32 kCoverQuality = 90;

// Hands out a list of pictures one by one.
class PictureEnumerator final : public qvIEnumerator {
  KEL_COMPONENT_REFCOUNT(PictureEnumerator)

 public:
  explicit PictureEnumerator(std::vector<kelcore::InterfacePtr<IPicture>> pictures) : m_pictures(std::move(pictures)) {}
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIEnumerator>(this)});
  }
  KEL_METHOD HasMoreElements(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_next < m_pictures.size();
    return KEL_OK;
  }
  KEL_METHOD GetNext(qvIBase** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    // Past the end the call fails with a null result, so callers ask HasMoreElements first or stop
    // at the failure.
    if (m_next >= m_pictures.size()) return KEL_E_FAIL;
    *out = m_pictures[m_next++].Detach();
    return KEL_OK;
  }

 private:
  // Private, so outside code can neither delete the object nor put it on the stack; its life is
  // governed by the reference count.
  ~PictureEnumerator() = default;
  std::vector<kelcore::InterfacePtr<IPicture>> m_pictures;
  size_t m_next = 0;
};

void CheckSortMethod(int32 method) {
  if (method != kSortByName && method != kSortBySize && method != kSortByModificationTime) KEL::ThrowInvalidArg();
}

}  // namespace

kelcore::InterfacePtr<IAlbum> MakeAlbum(const std::shared_ptr<Store>& store, AlbumRecord record) {
  return kelcore::InterfacePtr<IAlbum>(new Album(store, std::move(record)));
}

// No cover gives an empty vector, which SetCover stores as NULL and records as having no cover.
std::vector<unsigned char> EncodeCover(Store& store, image::IImage* cover) {
  if (!cover) return {};
  void* data = nullptr;
  uint32 size = 0;
  KEL::CheckResult(store.Codec()->EncodeJpeg(cover, kCoverQuality, &data, &size));
  // The bytes are copied because the codec's buffer must be freed with KEL_Free. A failed encoding
  // has already thrown by now.
  std::vector<unsigned char> bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  KEL_Free(data);
  return bytes;
}

// The cover and the location are not compared, as SetCover and Relocate write those themselves.
uint32 Album::Differences(const AlbumRecord& a, const AlbumRecord& b) {
  uint32 flags = 0;
  if (a.m_name != b.m_name) flags |= kChangeName;
  if (a.m_brief != b.m_brief) flags |= kChangeBrief;
  if (a.m_categoryId != b.m_categoryId) flags |= kAlbumChangeCategory;
  if (a.m_sortMethod != b.m_sortMethod) flags |= kAlbumChangeSortMethod;
  if (a.m_sortDirection != b.m_sortDirection) flags |= kAlbumChangeSortDirection;
  return flags;
}

Change Album::MakeCommit(const AlbumRecord& stored, const AlbumRecord& current, uint32 flags) {
  // Only flagged columns are written, so the others keep what the row holds. A change of name and
  // category, for example, sets name, category_id and modified_time.
  RowUpdate update("albums", current.m_id);
  if (flags & kChangeName) update.Set("name", current.m_name);
  if (flags & kChangeBrief) update.Set("brief", current.m_brief);
  if (flags & kAlbumChangeCategory) update.Set("category_id", current.m_categoryId);
  if (flags & kAlbumChangeSortMethod) update.Set("sort_method", static_cast<int64>(current.m_sortMethod));
  if (flags & kAlbumChangeSortDirection) update.Set("sort_direction", static_cast<int64>(current.m_sortDirection));
  update.Set("modified_time", KEL_Now());
  Change change;
  const int64 category = current.m_categoryId;
  const bool moved = (flags & kAlbumChangeCategory) != 0;
  // The values are captured by copy, since the write may run after this function has returned and
  // its record references are gone. The target category is looked up inside the write, in the same
  // database that the update goes to, and a missing one stops the move before the row is touched.
  change.m_write = [update, category, moved](engines::Database& db, ChangeSet&) {
    if (moved && !LoadCategory(db, category)) KEL::ThrowComError(REPOS_E_NOT_FOUND);
    update.Run(db);
  };
  change.m_report.Album(current.m_id, kDeltaChanged, flags);
  // A move changes the albums of two categories, the one left and the one entered, so both are
  // reported.
  if (moved) {
    change.m_report.Category(stored.m_categoryId, kDeltaChanged, kCategoryChangeAlbums);
    change.m_report.Category(current.m_categoryId, kDeltaChanged, kCategoryChangeAlbums);
  }
  return change;
}

qvresult Album::GetCreateTime(int64* time) {
  return KEL::Guarded([&] { engines::Out(time) = Current().m_createTime; });
}

qvresult Album::GetModifiedTime(int64* time) {
  return KEL::Guarded([&] { engines::Out(time) = Current().m_modifiedTime; });
}

qvresult Album::GetLocation(IPath** location) {
  return KEL::Guarded([&] {
    IPath*& out = engines::Out(location);
    // Cleared before anything can throw, so that a failing call leaves the caller a null pointer.
    out = nullptr;
    m_store->CheckOpen();
    out = PathFor(m_store->Paths(), Current().m_location).Detach();
  });
}

qvresult Album::IsLocationValid(int32* valid) {
  // Asks the file system at the time of the call instead of using the m_locationValid kept in the
  // record.
  return KEL::Guarded([&] { engines::Out(valid) = IsFolder(engines::Wide(Current().m_location)) ? 1 : 0; });
}

qvresult Album::GetCategoryId(int64* id) {
  return KEL::Guarded([&] { engines::Out(id) = Current().m_categoryId; });
}

qvresult Album::SetCategoryId(int64 id) {
  return KEL::Guarded([&] {
    // Only negative IDs are refused here; whether the category exists is checked by the write that
    // MakeCommit builds.
    if (id < 0) KEL::ThrowInvalidArg();
    Modify([&](AlbumRecord& r) { r.m_categoryId = id; });
  });
}

qvresult Album::GetCategory(ICategory** category) {
  return KEL::Guarded([&] {
    ICategory*& out = engines::Out(category);
    out = nullptr;
    m_store->CheckOpen();
    std::optional<CategoryRecord> record;
    {
      auto db = m_store->Read();
      record = LoadCategory(*db, Current().m_categoryId);
    }
    // A category that is no longer there is not an error: the call succeeds with a null result.
    if (record) out = MakeCategory(m_store, std::move(*record)).Detach();
  });
}

qvresult Album::GetSortMethod(int32* method) {
  return KEL::Guarded([&] { engines::Out(method) = Current().m_sortMethod; });
}

qvresult Album::SetSortMethod(int32 method) {
  return KEL::Guarded([&] {
    CheckSortMethod(method);
    Modify([&](AlbumRecord& r) { r.m_sortMethod = method; });
  });
}

qvresult Album::GetSortDirection(int32* direction) {
  return KEL::Guarded([&] { engines::Out(direction) = Current().m_sortDirection; });
}

qvresult Album::SetSortDirection(int32 direction) {
  return KEL::Guarded([&] {
    if (direction != kSortAscending && direction != kSortDescending) KEL::ThrowInvalidArg();
    Modify([&](AlbumRecord& r) { r.m_sortDirection = direction; });
  });
}

qvresult Album::HasCover(int32* hasCover) {
  return KEL::Guarded([&] { engines::Out(hasCover) = Current().m_hasCover ? 1 : 0; });
}

qvresult Album::GetCover(IProgressMonitor*, image::IImage** cover) {
  return KEL::Guarded([&] {
    image::IImage*& out = engines::Out(cover);
    out = nullptr;
    m_store->CheckOpen();
    std::vector<unsigned char> bytes;
    {
      auto db = m_store->Read();
      engines::Statement query = db->Prepare("SELECT cover FROM albums WHERE id = ?");
      query.Bind(1, Current().m_id);
      if (!query.Step()) KEL::ThrowComError(REPOS_E_NOT_FOUND);
      bytes = query.Blob(0);
    }
    // An album without a cover succeeds with a null image, while a missing row has already thrown
    // REPOS_E_NOT_FOUND above.
    if (bytes.empty()) return;
    KEL::CheckResult(m_store->Codec()->DecodeImage(bytes.data(), static_cast<uint32>(bytes.size()), 0, 0, &out));
  });
}

qvresult Album::SetCover(image::IImage* cover) {
  return KEL::Guarded([&] {
    m_store->CheckOpen();
    // Encoded before the commit, so a cover that cannot be encoded changes nothing. The write and
    // the code after it share the one buffer.
    auto bytes = std::make_shared<std::vector<unsigned char>>(EncodeCover(*m_store, cover));
    const int64 id = Current().m_id;
    Change change;
    change.m_write = [id, bytes](engines::Database& db, ChangeSet&) {
      engines::Statement update =
          db.Prepare("UPDATE albums SET cover = ?, modified_time = ?, revision = revision + 1 WHERE id = ?");
      update.BindBlob(1, bytes->empty() ? nullptr : bytes->data(), bytes->size()).Bind(2, KEL_Now()).Bind(3, id).Run();
      // No changed row means the album is gone; the throw also keeps the record below from being
      // altered.
      if (db.Changes() == 0) KEL::ThrowComError(REPOS_E_NOT_FOUND);
    };
    change.m_report.Album(id, kDeltaChanged, kAlbumChangeCover);
    m_store->CommitNow(std::move(change));
    const bool hasCover = !bytes->empty();
    // Repeats in memory what the statement did to the row: if the revision was 4, both now hold 5.
    // Leaving this out would let the record fall behind the row.
    ModifyStored([&](AlbumRecord& r) {
      r.m_hasCover = hasCover;
      ++r.m_revision;
    });
  });
}

// Reads the chosen set once for both GetPictures and GetPictureEnumerator. The read access ends
// before the objects are built, and the list does not follow later changes.
std::vector<kelcore::InterfacePtr<IPicture>> Album::Pictures(uint32 set) {
  m_store->CheckOpen();
  std::vector<PictureRecord> records;
  {
    auto db = m_store->Read();
    records = LoadPictures(*db, Current().m_id, set);
  }
  std::vector<kelcore::InterfacePtr<IPicture>> list;
  list.reserve(records.size());
  for (PictureRecord& record : records) list.push_back(MakePicture(m_store, std::move(record)));
  return list;
}

qvresult Album::GetPictureCount(uint32 pictures, uint32* count) {
  return KEL::Guarded([&] {
    uint32& out = engines::Out(count);
    out = 0;
    m_store->CheckOpen();
    auto db = m_store->Read();
    out = CountPictures(*db, Current().m_id, pictures);
  });
}

qvresult Album::GetPictures(uint32 pictures, uint32* count, IPicture*** list) {
  return KEL::Guarded([&] {
    std::vector<kelcore::InterfacePtr<IPicture>> items = Pictures(pictures);
    engines::OutList<IPicture>(items, count, list);
  });
}

qvresult Album::GetPictureEnumerator(uint32 pictures, qvIEnumerator** enumerator) {
  return KEL::Guarded([&] {
    qvIEnumerator*& out = engines::Out(enumerator);
    out = nullptr;
    auto* items = new PictureEnumerator(Pictures(pictures));
    // This reference belongs to the caller, who ends the enumerator's life by releasing it.
    items->AddRef();
    out = items;
  });
}

qvresult Album::RunLocationTask(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    m_store->CheckOpen();
    SynchronizeAlbum(*m_store, Current(), monitor);
  });
}

qvresult Album::Relocate(IPath* location, IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    m_store->CheckOpen();
    const std::string folder = NativeText(location);
    // The new folder is synchronized first. If that throws, the record keeps its old location.
    SynchronizeAlbum(*m_store, Current(), monitor, &folder);
    ModifyStored([&](AlbumRecord& r) {
      r.m_location = folder;
      r.m_locationValid = true;
    });
  });
}

qvresult Album::Delete(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    MonitorTask task(monitor, 1);
    m_store->CheckOpen();
    const AlbumRecord record = Current();
    // Filled by the write and read after the commit, so both steps have to share one list.
    auto removed = std::make_shared<std::vector<int64>>();
    Change change;
    change.m_write = [record, removed](engines::Database& db, ChangeSet&) {
      // The IDs must be collected before the rows are deleted, as nothing would tell afterwards
      // which cached images belonged to the album.
      engines::Statement pictures = db.Prepare("SELECT id FROM pictures WHERE album_id = ?");
      pictures.Bind(1, record.m_id);
      while (pictures.Step()) removed->push_back(pictures.Int64(0));
      db.Prepare("DELETE FROM pictures WHERE album_id = ?").Bind(1, record.m_id).Run();
      db.Prepare("DELETE FROM albums WHERE id = ?").Bind(1, record.m_id).Run();
      // Follows the delete on albums directly, so it counts that row and not the pictures: an
      // album without pictures is deleted normally, a missing album throws.
      if (db.Changes() == 0) KEL::ThrowComError(REPOS_E_NOT_FOUND);
    };
    change.m_report.Album(record.m_id, kDeltaRemoved, kChangeTotal);
    change.m_report.Category(record.m_categoryId, kDeltaChanged, kCategoryChangeAlbums);
    Store* store = m_store.get();
    // The cached images go only once the deletion is committed; a failed one leaves them in place
    // for pictures that still exist.
    change.m_afterCommit = [store, removed] { ForgetCachedImages(*store, *removed); };
    m_store->CommitNow(std::move(change));
    task.Worked(1);
  });
}

}  // namespace repos
