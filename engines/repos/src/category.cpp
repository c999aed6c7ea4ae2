/*
 * Gives callers an object for one category and carries edits back to the categories table. Setters
 * alter the record through Modify; Differences expresses the gap between two records as flags, and
 * MakeCommit turns such flags into a column update with a matching report entry. The album methods
 * query the store by the category's ID. Delete builds its own Change and commits it at once,
 * because it also touches albums and pictures.
 */
#include "category.h"

#include "album.h"
#include "folder_sync.h"
#include "monitor_task.h"
#include "row_update.h"
#include "secret.h"

namespace repos {

kelcore::InterfacePtr<ICategory> MakeCategory(const std::shared_ptr<Store>& store, CategoryRecord record) {
  return kelcore::InterfacePtr<ICategory>(new Category(store, std::move(record)));
}

uint32 Category::Differences(const CategoryRecord& a, const CategoryRecord& b) {
  uint32 flags = 0;
  if (a.m_name != b.m_name) flags |= kChangeName;
  if (a.m_brief != b.m_brief) flags |= kChangeBrief;
  if (a.m_authorize != b.m_authorize) flags |= kCategoryChangeAuthorizeMethod;
  // Compares the protected bytes, not the plain text, so storing a freshly protected form could
  // show up as a change even for the same password.
  if (a.m_password != b.m_password) flags |= kCategoryChangePassword;
  if (a.m_hint != b.m_hint) flags |= kCategoryChangePasswordHint;
  return flags;
}

// Passes on only the columns whose flag is set: with flags equal to kChangeName, the update
// receives the name and nothing else. The same flags go into the report, so listeners hear of
// exactly the fields that were written.
Change Category::MakeCommit(const CategoryRecord&, const CategoryRecord& current, uint32 flags) {
  // Only the four access values are ever stored.
  if ((flags & kCategoryChangeAuthorizeMethod) && !ValidAuthorizeMethod(current.m_authorize)) KEL::ThrowInvalidArg();
  RowUpdate update("categories", current.m_id);
  if (flags & kChangeName) update.Set("name", current.m_name);
  if (flags & kChangeBrief) update.Set("brief", current.m_brief);
  if (flags & kCategoryChangeAuthorizeMethod) update.Set("authorize", static_cast<int64>(current.m_authorize));
  if (flags & kCategoryChangePassword) update.SetBlob("password", current.m_password);
  if (flags & kCategoryChangePasswordHint) update.Set("hint", current.m_hint);
  Change change;
  // Captures the update by value, because the function is run after this method has returned.
  change.m_write = [update](engines::Database& db, ChangeSet&) { update.Run(db); };
  change.m_report.Category(current.m_id, kDeltaChanged, flags);
  return change;
}

qvresult Category::GetType(int32* type) {
  return KEL::Guarded([&] { engines::Out(type) = Current().m_type; });
}

qvresult Category::GetAuthorizeMethod(uint32* method) {
  return KEL::Guarded([&] { engines::Out(method) = Current().m_authorize; });
}

qvresult Category::SetAuthorizeMethod(uint32 method) {
  return KEL::Guarded([&] {
    // Checked before Modify, so a bad value leaves the record as it was.
    if (!ValidAuthorizeMethod(method)) KEL::ThrowInvalidArg();
    Modify([&](CategoryRecord& r) { r.m_authorize = method; });
  });
}

qvresult Category::GetPassword(qvStringContainer* password) {
  return KEL::Guarded([&] { engines::SetText(password, UnprotectSecret(Current().m_password)); });
}

qvresult Category::SetPassword(const qvStringContainer* password) {
  return KEL::Guarded([&] {
    std::string text = engines::TextOf(password);
    // The same password keeps its stored form, so it does not count as a change.
    if (UnprotectSecretOrEmpty(Current().m_password) == text) return;
    std::vector<unsigned char> stored = ProtectSecret(text);
    Modify([&](CategoryRecord& r) { r.m_password = std::move(stored); });
  });
}

qvresult Category::GetPasswordHint(qvStringContainer* hint) {
  return KEL::Guarded([&] { engines::SetText(hint, Current().m_hint); });
}

qvresult Category::SetPasswordHint(const qvStringContainer* hint) {
  return KEL::Guarded([&] {
    std::string text = engines::TextOf(hint);
    Modify([&](CategoryRecord& r) { r.m_hint = text; });
  });
}

qvresult Category::GetAlbumCount(uint32* count) {
  return KEL::Guarded([&] {
    uint32& out = engines::Out(count);
    // Cleared first, so the caller finds 0 if one of the calls below throws.
    out = 0;
    m_store->CheckOpen();
    auto db = m_store->Read();
    engines::Statement query = db->Prepare("SELECT count(*) FROM albums WHERE category_id = ?");
    query.Bind(1, Current().m_id);
    out = query.Step() ? static_cast<uint32>(query.Int64(0)) : 0;
  });
}

qvresult Category::GetAlbums(uint32* count, IAlbum*** albums) {
  return KEL::Guarded([&] {
    m_store->CheckOpen();
    std::vector<AlbumRecord> records;
    {
      // The inner block gives up the database before any album object is made; the objects need
      // only the loaded records.
      auto db = m_store->Read();
      records = LoadAlbums(*db, Current().m_id);
    }
    std::vector<kelcore::InterfacePtr<IAlbum>> list;
    for (AlbumRecord& record : records) list.push_back(MakeAlbum(m_store, std::move(record)));
    engines::OutList<IAlbum>(list, count, albums);
  });
}

qvresult Category::RunViewTask(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    m_store->CheckOpen();
    std::vector<AlbumRecord> albums;
    {
      auto db = m_store->Read();
      // Copied out first, so the read access has ended when the synchronization starts.
      albums = LoadAlbums(*db, Current().m_id);
    }
    SynchronizeAlbums(*m_store, albums, monitor);
  });
}

qvresult Category::Delete(uint32 mode, uint32, uint32, IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    MonitorTask task(monitor, 1);
    m_store->CheckOpen();
    if (mode != kDeleteKeepAlbums && mode != kDeleteWithAlbums) KEL::ThrowInvalidArg();
    const CategoryRecord record = Current();
    // Only user categories can be deleted; any other type is refused before anything is read or
    // written.
    if (record.m_type != kCategoryUser) KEL::ThrowComError(REPOS_E_READ_ONLY);
    std::vector<AlbumRecord> albums;
    {
      auto db = m_store->Read();
      albums = LoadAlbums(*db, record.m_id);
    }
    Change change;
    std::vector<int64> albumIds;
    // With albums 4 and 7, kDeleteKeepAlbums reports both as changed in their category, while
    // kDeleteWithAlbums reports both as removed.
    for (const AlbumRecord& album : albums) {
      albumIds.push_back(album.m_id);
      if (mode == kDeleteKeepAlbums)
        change.m_report.Album(album.m_id, kDeltaChanged, kAlbumChangeCategory);
      else
        change.m_report.Album(album.m_id, kDeltaRemoved, kChangeTotal);
    }
    // The main category is reported only if albums really move; deleting an empty category leaves
    // it out.
    if (mode == kDeleteKeepAlbums && !albums.empty())
      change.m_report.Category(kMainCategoryId, kDeltaChanged, kCategoryChangeAlbums);
    change.m_report.Category(record.m_id, kDeltaRemoved, kChangeTotal);
    // Shared by the two functions below: the write fills the list and the step after the commit
    // reads it. With kDeleteKeepAlbums it stays empty.
    auto removedPictures = std::make_shared<std::vector<int64>>();
    const int64 id = record.m_id;
    change.m_write = [id, mode, removedPictures](engines::Database& db, ChangeSet&) {
      if (mode == kDeleteKeepAlbums) {
        db.Prepare("UPDATE albums SET category_id = 0, revision = revision + 1 WHERE category_id = ?").Bind(1, id).Run();
      } else {
        // The order matters from here on. The picture IDs are collected while the rows exist, and
        // the pictures go before the albums because both picture statements find their rows
        // through the albums table.
        engines::Statement pictures =
            db.Prepare("SELECT p.id FROM pictures p JOIN albums a ON a.id = p.album_id WHERE a.category_id = ?");
        pictures.Bind(1, id);
        while (pictures.Step()) removedPictures->push_back(pictures.Int64(0));
        db.Prepare("DELETE FROM pictures WHERE album_id IN (SELECT id FROM albums WHERE category_id = ?)").Bind(1, id).Run();
        db.Prepare("DELETE FROM albums WHERE category_id = ?").Bind(1, id).Run();
      }
      db.Prepare("DELETE FROM categories WHERE id = ?").Bind(1, id).Run();
      // Tests the category row just above, so a category that is already gone ends in
      // REPOS_E_NOT_FOUND, even if no album was concerned.
      if (db.Changes() == 0) KEL::ThrowComError(REPOS_E_NOT_FOUND);
    };
    Store* store = m_store.get();
    // Dropping cached images waits for the commit, so a write that fails does not cost the
    // pictures their cached images.
    change.m_afterCommit = [store, removedPictures] { ForgetCachedImages(*store, *removedPictures); };
    m_store->CommitNow(std::move(change));
    task.Worked(1);
  });
}

}  // namespace repos
