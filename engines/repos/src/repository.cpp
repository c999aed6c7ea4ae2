/*
 * Puts the repository interface in front of a shared Store. OpenStore gives a call its own
 * reference to the store, so Close can detach the store while other calls are still using it.
 * Reads load records in a short block and wrap them in objects afterwards. Creating a category or
 * album gathers and checks its input first, then passes a Change with the inserts and their report
 * to CommitNow. Open has to come first for nearly everything; Close and RemoveListener also
 * succeed without an open store.
 */
#include "repository.h"

#include <set>

#include "album.h"
#include "category.h"
#include "kelhelpers/component_table.h"
#include "engines/schema.h"
#include "engines/values.h"
#include "files.h"
#include "folder_sync.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/guards.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/strings.h"
#include "monitor_task.h"
#include "picture.h"
#include "secret.h"
#include "transaction.h"

namespace repos {
namespace {

// The member pointer picks the getter, so one helper serves all the text fields of the interface.
// A failing getter throws, and the text is copied by length, not up to the first zero.
std::string InfoText(qvresult (__stdcall ICategoryInfo::*get)(qvStringContainer*), ICategoryInfo* info) {
  KEL::LocalString text;
  KEL::CheckResult((info->*get)(text.Ptr()));
  return std::string(text.Data(), text.Length());
}

std::string InfoText(qvresult (__stdcall IAlbumInfo::*get)(qvStringContainer*), IAlbumInfo* info) {
  KEL::LocalString text;
  KEL::CheckResult((info->*get)(text.Ptr()));
  return std::string(text.Data(), text.Length());
}

// Cached images whose pictures are gone (a deletion whose clean-up did not
// finish) are dropped.
void PurgeOrphanImages(Store& store) {
  // Pictures and cached images are read through separate handles, so they are compared here and
  // not in one SQL statement. With pictures 1 and 2 and cached images for 1, 2 and 7, only 7 is an
  // orphan.
  std::set<int64> pictures;
  {
    auto db = store.Read();
    engines::Statement all = db->Prepare("SELECT id FROM pictures");
    while (all.Step()) pictures.insert(all.Int64(0));
  }
  std::vector<int64> orphans;
  {
    auto cache = store.ReadCache();
    engines::Statement all = cache->Prepare("SELECT DISTINCT picture_id FROM images");
    while (all.Step())
      if (!pictures.count(all.Int64(0))) orphans.push_back(all.Int64(0));
  }
  // Runs after both blocks have ended, so no read handle of this function is open during the
  // deletion.
  ForgetCachedImages(store, orphans);
}

}  // namespace

qvresult __cdecl RepositoryConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<Repository>(outer, iid, out);
}

// When the mutex cannot be made the constructor throws, and the destructor, which needs the mutex,
// does not run.
Repository::Repository() : m_lock(KEL_MutexCreate()) {
  if (!m_lock) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
}

Repository::~Repository() {
  // Close takes m_lock, so the mutex may be destroyed only afterwards. Its result is dropped, as a
  // destructor has nobody to report it to.
  Close(0);
  KEL::DestroyKelMutex(m_lock);
}

qvresult Repository::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IRepository>(this)});
}

// Returns a copy of the shared pointer, made under the lock. The store object thus outlives a
// Close on another thread, although it is closed by then; code that uses it later checks with
// CheckOpen.
std::shared_ptr<Store> Repository::OpenStore() {
  KEL::MutexGuard guard(m_lock);
  guard.Lock();
  if (!m_store) KEL::ThrowComError(REPOS_E_NOT_OPEN);
  return m_store;
}

qvresult Repository::Open(qvIFile* profileFolder, uint32, uint32) {
  return KEL::Guarded([&] {
    if (!profileFolder) KEL::ThrowComError(KEL_E_POINTER);
    KEL::LocalWideString path;
    KEL::CheckResult(profileFolder->GetPath(path.Ptr()));
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    // The lock is held from this test until m_store is set, so of two simultaneous calls one opens
    // the store and the other gets REPOS_E_ALREADY_OPEN. If Store::Open throws, m_store stays
    // empty and Open can be tried again.
    if (m_store) KEL::ThrowComError(REPOS_E_ALREADY_OPEN);
    m_store = Store::Open(std::wstring(path.Data(), path.Length()));
  });
}

qvresult Repository::Close(uint32) {
  return KEL::Guarded([&] {
    std::shared_ptr<Store> store;
    {
      KEL::MutexGuard guard(m_lock);
      guard.Lock();
      // The store is detached under the lock but closed outside it. Calls arriving meanwhile get
      // REPOS_E_NOT_OPEN instead of waiting for the close, and a second Close finds nothing to do
      // and succeeds.
      store.swap(m_store);
    }
    if (store) store->Close();
  });
}

qvresult Repository::GetId(qvStringContainer* id) {
  return KEL::Guarded([&] {
    auto store = OpenStore();
    auto db = store->Read();
    engines::Statement query = db->Prepare("SELECT value FROM meta WHERE key = 'id'");
    // A missing id row gives an empty text, not an error.
    engines::SetText(id, query.Step() ? query.Text(0) : std::string());
  });
}

qvresult Repository::GetVersion(uint32* version) {
  return KEL::Guarded([&] {
    // Called only for its check: a closed repository has no version to give.
    OpenStore();
    // The schema version goes below a fixed 1 in the top byte: a kVersion of 3 would give
    // 0x01000003.
    engines::Out(version) = 0x01000000u | static_cast<uint32>(engines::schema::kVersion);
  });
}

qvresult Repository::GetProperty(const char* name, qvStringContainer* value) {
  // Written without Guarded because a property that does not exist returns KEL_S_FALSE with a void
  // text, which tells it apart from a property stored as empty text.
  try {
    if (!name) KEL::ThrowComError(KEL_E_POINTER);
    auto store = OpenStore();
    auto db = store->Read();
    engines::Statement query = db->Prepare("SELECT value FROM properties WHERE name = ?");
    query.Bind(1, std::string(name));
    if (!query.Step()) {
      engines::SetVoidText(value);
      return KEL_S_FALSE;
    }
    engines::SetText(value, query.Text(0));
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult Repository::SetProperty(const char* name, const qvStringContainer* value) {
  return KEL::Guarded([&] {
    if (!name || !value) KEL::ThrowComError(KEL_E_POINTER);
    const std::string key = name;
    // A void text removes the property while an empty one is stored as such, matching what
    // GetProperty gives back.
    const bool remove = engines::IsVoidText(value);
    const std::string text = engines::TextOf(value);
    // The write receives no ChangeSet, so a property change adds nothing to a change report here.
    OpenStore()->WriteOnly([&](engines::Database& db) {
      if (remove)
        db.Prepare("DELETE FROM properties WHERE name = ?").Bind(1, key).Run();
      else
        db.Prepare("INSERT OR REPLACE INTO properties(name, value) VALUES (?, ?)").Bind(1, key).Bind(2, text).Run();
    });
  });
}

qvresult Repository::AddListener(IRepositoryListener* listener) {
  return KEL::Guarded([&] { OpenStore()->Listeners().Add(listener); });
}

qvresult Repository::RemoveListener(IRepositoryListener* listener) {
  return KEL::Guarded([&] {
    if (!listener) KEL::ThrowComError(KEL_E_POINTER);
    // Reads m_store directly instead of through OpenStore, which would throw once the repository
    // is closed. The listener is removed outside m_lock.
    std::shared_ptr<Store> store;
    {
      KEL::MutexGuard guard(m_lock);
      guard.Lock();
      store = m_store;
    }
    // A closed repository calls nobody any more.
    if (store) store->Listeners().Remove(listener);
  });
}

qvresult Repository::GetMainCategory(ICategory** category) { return GetCategory(kMainCategoryId, category); }

qvresult Repository::GetCategoryCount(uint32 mask, uint32* count) {
  return KEL::Guarded([&] {
    uint32& out = engines::Out(count);
    out = 0;
    auto store = OpenStore();
    auto db = store->Read();
    // Uses the same condition as LoadCategories, so the count and the list agree for a mask; the
    // main category is in neither.
    engines::Statement query = db->Prepare(
        (std::string("SELECT count(*) FROM categories WHERE type <> 0 AND (") + kEffectiveAuthorizeSql + " & ?) <> 0")
            .c_str());
    query.Bind(1, mask);
    out = query.Step() ? static_cast<uint32>(query.Int64(0)) : 0;
  });
}

qvresult Repository::GetCategories(uint32 mask, uint32* count, ICategory*** categories) {
  return KEL::Guarded([&] {
    auto store = OpenStore();
    std::vector<CategoryRecord> records;
    {
      auto db = store->Read();
      records = LoadCategories(*db, mask);
    }
    // The list holds a reference to each object until OutList has filled the caller's array, so a
    // failure on the way releases those already made.
    std::vector<kelcore::InterfacePtr<ICategory>> list;
    for (CategoryRecord& record : records) list.push_back(MakeCategory(store, std::move(record)));
    engines::OutList<ICategory>(list, count, categories);
  });
}

qvresult Repository::GetCategory(int64 id, ICategory** category) {
  return KEL::Guarded([&] {
    ICategory*& out = engines::Out(category);
    out = nullptr;
    auto store = OpenStore();
    std::optional<CategoryRecord> record;
    {
      auto db = store->Read();
      record = LoadCategory(*db, id);
    }
    // An unknown id is no error: the result stays null.
    if (record) out = MakeCategory(store, std::move(*record)).Detach();
  });
}

qvresult Repository::CreateCategory(ICategoryInfo* info, IProgressMonitor* monitor, ICategory** category) {
  return KEL::Guarded([&] {
    // The caller may pass null when the new category itself is not wanted, so the pointer is
    // tested here and again at the end.
    if (category) *category = nullptr;
    if (!info) KEL::ThrowComError(KEL_E_POINTER);
    MonitorTask task(monitor, 1);
    auto store = OpenStore();
    CategoryRecord record;
    record.m_type = kCategoryUser;
    record.m_name = InfoText(&ICategoryInfo::GetName, info);
    record.m_brief = InfoText(&ICategoryInfo::GetBrief, info);
    record.m_hint = InfoText(&ICategoryInfo::GetPasswordHint, info);
    // The password is protected before it enters the record, so the plain text is not what gets
    // stored.
    record.m_password = ProtectSecret(InfoText(&ICategoryInfo::GetPassword, info));
    KEL::CheckResult(info->GetAuthorizeMethod(&record.m_authorize));
    // Checked before anything is written: the name must not be empty and the access must be
    // exactly one of the valid methods.
    if (record.m_name.empty() || !ValidAuthorizeMethod(record.m_authorize)) KEL::ThrowInvalidArg();
    // The write captures this pointer by value, so the copy held in the change and the code after
    // the commit share one number. It stays -1 until the insert has run.
    auto id = std::make_shared<int64>(-1);
    Change change;
    change.m_write = [record, id](engines::Database& db, ChangeSet& report) {
      engines::Statement insert =
          db.Prepare("INSERT INTO categories(type, name, brief, authorize, password, hint) VALUES (?, ?, ?, ?, ?, ?)");
      insert.Bind(1, record.m_type).Bind(2, record.m_name).Bind(3, record.m_brief).Bind(4, record.m_authorize);
      insert.BindBlob(5, record.m_password.empty() ? nullptr : record.m_password.data(), record.m_password.size());
      insert.Bind(6, record.m_hint).Run();
      *id = db.LastInsertId();
      report.Category(*id, kDeltaAdded, kChangeTotal);
    };
    // The write has to be finished when this returns, since the new id is read right after.
    store->CommitNow(std::move(change));
    task.Worked(1);
    // The category is read back instead of being built from the local record, which lacks its id
    // and the columns the database fills in, such as the revision.
    if (category) KEL::CheckResult(GetCategory(*id, category));
  });
}

qvresult Repository::GetAlbumCount(uint32* count) {
  return KEL::Guarded([&] {
    uint32& out = engines::Out(count);
    out = 0;
    auto store = OpenStore();
    auto db = store->Read();
    out = static_cast<uint32>(db->QueryInt("SELECT count(*) FROM albums"));
  });
}

qvresult Repository::GetAlbums(uint32* count, IAlbum*** albums) {
  return KEL::Guarded([&] {
    auto store = OpenStore();
    std::vector<AlbumRecord> records;
    {
      auto db = store->Read();
      // A negative category asks for the albums of all categories.
      records = LoadAlbums(*db, -1);
    }
    std::vector<kelcore::InterfacePtr<IAlbum>> list;
    for (AlbumRecord& record : records) list.push_back(MakeAlbum(store, std::move(record)));
    engines::OutList<IAlbum>(list, count, albums);
  });
}

qvresult Repository::GetAlbum(int64 id, IAlbum** album) {
  return KEL::Guarded([&] {
    IAlbum*& out = engines::Out(album);
    out = nullptr;
    auto store = OpenStore();
    std::optional<AlbumRecord> record;
    {
      auto db = store->Read();
      record = LoadAlbum(*db, id);
    }
    if (record) out = MakeAlbum(store, std::move(*record)).Detach();
  });
}

qvresult Repository::CreateAlbum(IAlbumInfo* info, IProgressMonitor* monitor, IAlbum** album) {
  return KEL::Guarded([&] {
    if (album) *album = nullptr;
    if (!info) KEL::ThrowComError(KEL_E_POINTER);
    auto store = OpenStore();
    kelcore::InterfacePtr<IPath> location;
    KEL::CheckResult(info->GetLocation(location.Receive()));
    if (!location) KEL::ThrowInvalidArg();
    AlbumRecord record;
    record.m_location = NativeText(location.Get());
    const std::wstring folder = engines::Wide(record.m_location);
    // The folder must exist now, because its files are listed and scanned below.
    if (!IsFolder(folder)) KEL::ThrowComError(REPOS_E_LOCATION_MISSING);
    KEL::CheckResult(info->GetCategoryId(&record.m_categoryId));
    // Any negative category id stands for the main category.
    if (record.m_categoryId < 0) record.m_categoryId = kMainCategoryId;
    {
      auto db = store->Read();
      // Looked up before the folder is scanned, so an unknown category fails without that work.
      // The block ends the read before the scan starts.
      if (!LoadCategory(*db, record.m_categoryId)) KEL::ThrowComError(REPOS_E_NOT_FOUND);
    }
    record.m_name = InfoText(&IAlbumInfo::GetName, info);
    // An album without a name is called after its folder: D:\Photos\Summer gives Summer. If the
    // path has no last segment, the whole location becomes the name.
    if (record.m_name.empty()) {
      KEL::LocalString last;
      KEL::CheckResult(location->GetLastSegment(last.Ptr()));
      record.m_name = last.Length() ? std::string(last.Data(), last.Length()) : record.m_location;
    }
    record.m_brief = InfoText(&IAlbumInfo::GetBrief, info);
    kelcore::InterfacePtr<image::IImage> coverImage;
    KEL::CheckResult(info->GetCover(coverImage.Receive()));
    // Cover and scan results are held by shared pointers, so copying the write function copies
    // pointers and not the image data.
    auto cover = std::make_shared<std::vector<unsigned char>>(EncodeCover(*store, coverImage.Get()));

    std::vector<ListedFile> files = ListFolder(folder);
    // One unit for each listed file and one for the commit: 40 files make 41 units, the last
    // reported after CommitNow.
    MonitorTask task(monitor, static_cast<int32>(files.size()) + 1);
    // Scanning comes before the commit, so the write itself has only rows to insert and does not
    // wait for picture files.
    auto scanned = std::make_shared<std::vector<ScannedPicture>>(
        ScanPictures(*store, record.m_location, files, {}, task));
    auto id = std::make_shared<int64>(-1);
    Change change;
    change.m_write = [record, cover, scanned, id](engines::Database& db, ChangeSet& report) {
      // Taken once, so a new album starts with equal creation and modification times.
      const int64 now = KEL_Now();
      engines::Statement insert = db.Prepare(
          "INSERT INTO albums(category_id, name, brief, location, cover, create_time, modified_time) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)");
      insert.Bind(1, record.m_categoryId).Bind(2, record.m_name).Bind(3, record.m_brief).Bind(4, record.m_location);
      insert.BindBlob(5, cover->empty() ? nullptr : cover->data(), cover->size()).Bind(6, now).Bind(7, now).Run();
      *id = db.LastInsertId();
      // The report names the new album and also its category, whose list of albums has changed.
      // InsertPictures gets the same report, and needs the album id set just above.
      report.Album(*id, kDeltaAdded, kChangeTotal);
      report.Category(record.m_categoryId, kDeltaChanged, kCategoryChangeAlbums);
      InsertPictures(db, *id, *scanned, report);
    };
    store->CommitNow(std::move(change));
    task.Worked(1);
    if (album) KEL::CheckResult(GetAlbum(*id, album));
  });
}

qvresult Repository::GetPicture(int64 id, IPicture** picture) {
  return KEL::Guarded([&] {
    IPicture*& out = engines::Out(picture);
    out = nullptr;
    auto store = OpenStore();
    std::optional<PictureRecord> record;
    {
      auto db = store->Read();
      record = LoadPicture(*db, id);
    }
    if (record) out = MakePicture(store, std::move(*record)).Detach();
  });
}

qvresult Repository::BeginTransaction(IRepositoryTransaction** transaction) {
  return KEL::Guarded([&] {
    IRepositoryTransaction*& out = engines::Out(transaction);
    out = nullptr;
    auto* opened = new Transaction(OpenStore());
    // This is the caller's reference; the result is set only once the object is complete.
    opened->AddRef();
    out = opened;
  });
}

qvresult Repository::StartWithSynchronize(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    auto store = OpenStore();
    // The album list is loaded and the read ended before synchronizing, which works on these
    // copies.
    std::vector<AlbumRecord> albums;
    {
      auto db = store->Read();
      albums = LoadAlbums(*db, -1);
    }
    SynchronizeAlbums(*store, albums, monitor);
    // Comes after the synchronization, so cached images of pictures it removed are dropped in the
    // same call.
    PurgeOrphanImages(*store);
  });
}

qvresult Repository::StartWithoutSynchronize(IProgressMonitor* monitor) {
  return KEL::Guarded([&] {
    MonitorTask task(monitor, 1);
    auto store = OpenStore();
    {
      auto db = store->Read();
      // The count itself is not used. The query reads the database once, and no folder is scanned.
      db->QueryInt("SELECT count(*) FROM categories");
    }
    task.Worked(1);
  });
}

qvresult Repository::RunOperation(IRepositoryOperation* operation, IProgressMonitor* monitor,
                                  IOperationListener* listener) {
  // Covers only the start of the operation. The operation runs on a worker thread, and its outcome
  // reaches the listener's OnDone, so a success here does not mean that it succeeded.
  return KEL::Guarded([&] { OpenStore()->StartOperation(operation, monitor, listener); });
}

}  // namespace repos
