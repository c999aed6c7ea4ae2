/*
 * Compares an album's folder with its stored pictures and commits the difference. A
 * synchronisation loads the album and its records, lists the folder, scans the files, sorts the
 * results by file name into added, changed and removed, and passes one Change to the store. Disk
 * work comes before the commit, so cancelling during the scan leaves the database as it was.
 * Cached images of removed pictures are dropped by a separate step after the commit.
 */
#include "folder_sync.h"

#include "engines/values.h"
#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"

namespace repos {
namespace {

// Cached images are dropped in transactions of at most this many.
constexpr size_t kBatch = 2000;

// Fills the format and dimensions through the store's codec. A failure to make the file object is
// thrown and ends the scan, while a codec failure just returns false.
bool ReadInfo(Store& store, const std::wstring& path, ScannedPicture& picture) {
  KEL::LocalWideString text(path.c_str());
  kelcore::InterfacePtr<qvILocalFile> file;
  KEL::CheckResult(KEL_NewFile(&text.Get(), 0, file.Receive()));
  // Files that are no pictures, damaged or too large are left out.
  return KEL_SUCCEEDED(store.Codec()->ReadImageInfo(file.Get(), &picture.m_format, &picture.m_width, &picture.m_height));
}

}  // namespace

std::string PictureName(const std::string& fileName) {
  size_t dot = fileName.find_last_of('.');
  // "a.b.jpg" becomes "a.b". A leading dot does not count as the start of an extension, so ".jpg"
  // keeps its full name rather than becoming empty.
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// A file whose size and time both match its known record takes over the recorded format and
// dimensions. An empty `known` therefore forces each header to be read. Files that cannot be read
// get no entry, so a picture that was known before later counts as removed.
std::vector<ScannedPicture> ScanPictures(Store& store, const std::string& folder, const std::vector<ListedFile>& files,
                                         const std::map<std::string, PictureRecord>& known, MonitorTask& task) {
  std::vector<ScannedPicture> out;
  for (const ListedFile& file : files) {
    ScannedPicture picture;
    picture.m_fileName = file.m_name;
    picture.m_stamp = file.m_stamp;
    auto same = known.find(file.m_name);
    if (same != known.end() && same->second.m_fileSize == file.m_stamp.m_size &&
        same->second.m_fileTime == file.m_stamp.m_time) {
      picture.m_format = same->second.m_format;
      picture.m_width = same->second.m_width;
      picture.m_height = same->second.m_height;
      out.push_back(picture);
    } else if (ReadInfo(store, JoinPath(folder, file.m_name), picture)) {
      out.push_back(picture);
    }
    // Skipped files count too, so the progress adds up to the number of files listed. This call
    // may throw on a cancel.
    task.Worked(1);
  }
  return out;
}

// Runs inside the caller's write, since the IDs to report exist only once the rows are inserted.
// One prepared statement is bound anew for each picture.
void InsertPictures(engines::Database& db, int64 albumId, const std::vector<ScannedPicture>& pictures,
                    ChangeSet& report) {
  engines::Statement insert = db.Prepare(
      "INSERT INTO pictures(album_id, file_name, name, file_size, file_time, format, width, height, shared) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)");
  for (const ScannedPicture& p : pictures) {
    insert.Bind(1, albumId).Bind(2, p.m_fileName).Bind(3, PictureName(p.m_fileName)).Bind(4, p.m_stamp.m_size);
    insert.Bind(5, p.m_stamp.m_time).Bind(6, p.m_format).Bind(7, p.m_width).Bind(8, p.m_height).Run();
    // The ID has to be read before the next insert replaces it.
    report.Picture(albumId, db.LastInsertId(), kDeltaAdded, kChangeTotal);
  }
}

void SynchronizeAlbum(Store& store, const AlbumRecord& given, IProgressMonitor* monitor,
                      const std::string* newFolder) {
  // The stored record decides, not the caller's copy of it.
  AlbumRecord album;
  {
    auto db = store.Read();
    std::optional<AlbumRecord> stored = LoadAlbum(*db, given.m_id);
    if (!stored) KEL::ThrowComError(REPOS_E_NOT_FOUND);
    album = std::move(*stored);
  }
  const std::string folder = newFolder ? *newFolder : album.m_location;
  const std::wstring wide = engines::Wide(folder);
  const bool present = IsFolder(wide);
  // A move needs an existing target, whereas an ordinary synchronisation accepts a missing folder
  // and records that state.
  if (newFolder && !present) KEL::ThrowComError(REPOS_E_LOCATION_MISSING);
  std::vector<ListedFile> files;
  if (present) files = ListFolder(wide);
  // One unit per file and one for the commit: three files make a task of four units.
  MonitorTask task(monitor, static_cast<int32>(files.size()) + 1);

  std::vector<PictureRecord> existing;
  {
    auto db = store.Read();
    existing = LoadPictures(*db, album.m_id, kPicturesAll);
  }
  std::map<std::string, PictureRecord> known;
  for (const PictureRecord& record : existing) known.emplace(record.m_fileName, record);

  const bool moved = newFolder != nullptr && *newFolder != album.m_location;
  uint32 albumFlags = kAlbumChangeSynchronize;
  // The location also counts as changed when the folder vanishes or comes back under the same
  // path. If the stored state is valid and the folder is missing, the flag is set and
  // location_valid becomes 0; the next run finds both false and returns without a commit.
  if (moved || present != album.m_locationValid) albumFlags |= kAlbumChangeLocation;

  Change change;
  if (!present) {
    // Offline or gone: only the state of the location changes.
    if (!(albumFlags & kAlbumChangeLocation)) return;
    const int64 id = album.m_id;
    change.m_write = [id](engines::Database& db, ChangeSet&) {
      db.Prepare("UPDATE albums SET location_valid = 0 WHERE id = ?").Bind(1, id).Run();
    };
    change.m_report.Album(album.m_id, kDeltaChanged, albumFlags);
    store.CommitNow(std::move(change));
    task.Worked(1);
    return;
  }

  // After a move, a file of the same name may be another picture even if size and time agree, so
  // the scan gets no known records and reads each header again. The comparison below still uses
  // `known` to keep the records' IDs.
  std::vector<ScannedPicture> scanned = ScanPictures(store, folder, files, moved ? std::map<std::string, PictureRecord>() : known, task);
  std::vector<ScannedPicture> added;
  std::vector<std::pair<int64, ScannedPicture>> changed;
  std::vector<int64> removed;
  std::map<std::string, bool> seen;
  for (const ScannedPicture& picture : scanned) {
    seen[picture.m_fileName] = true;
    auto found = known.find(picture.m_fileName);
    if (found == known.end()) {
      added.push_back(picture);
      continue;
    }
    const PictureRecord& record = found->second;
    // On a move each matching record is flagged and thus goes into `changed`, even with the same
    // image. Its revision then grows by one as well.
    uint32 flags = moved ? uint32(kPictureChangeLocation) : 0u;
    if (record.m_fileSize != picture.m_stamp.m_size || record.m_fileTime != picture.m_stamp.m_time ||
        record.m_format != picture.m_format || record.m_width != picture.m_width || record.m_height != picture.m_height)
      flags |= kPictureChangeImage;
    if (flags) {
      changed.push_back({record.m_id, picture});
      change.m_report.Picture(album.m_id, record.m_id, kDeltaChanged, flags);
    }
  }
  // Records left without a scanned picture are removed, whether the file is gone or could no
  // longer be read as a picture.
  for (const PictureRecord& record : existing) {
    if (seen.count(record.m_fileName)) continue;
    removed.push_back(record.m_id);
    change.m_report.Picture(album.m_id, record.m_id, kDeltaRemoved, kChangeTotal);
  }
  // kAlbumChangeSynchronize is always set, so it must not count as a difference here; otherwise a
  // run that found nothing new would still commit and report a change.
  if (added.empty() && changed.empty() && removed.empty() && !(albumFlags & kAlbumChangeLocation)) {
    task.Worked(1);
    return;
  }
  change.m_report.Album(album.m_id, kDeltaChanged, albumFlags);
  const int64 id = album.m_id;
  // Shared by the write and the step after the commit, so both work on the same list of IDs.
  auto gone = std::make_shared<std::vector<int64>>(removed);
  change.m_write = [id, folder, moved, added, changed, gone](engines::Database& db, ChangeSet& report) {
    engines::Statement update = db.Prepare(
        "UPDATE pictures SET file_size = ?, file_time = ?, format = ?, width = ?, height = ?, "
        "revision = revision + 1 WHERE id = ?");
    for (const auto& [pictureId, p] : changed)
      update.Bind(1, p.m_stamp.m_size).Bind(2, p.m_stamp.m_time).Bind(3, p.m_format).Bind(4, p.m_width)
          .Bind(5, p.m_height).Bind(6, pictureId).Run();
    engines::Statement remove = db.Prepare("DELETE FROM pictures WHERE id = ?");
    for (int64 pictureId : *gone) remove.Bind(1, pictureId).Run();
    InsertPictures(db, id, added, report);
    // The CASE sees the row's old location although the same statement assigns a new one, because
    // SQL evaluates the right-hand sides against the row before the update. Thus the album's
    // revision grows on a move but not on a synchronisation in place.
    engines::Statement album = db.Prepare(
        "UPDATE albums SET location = ?, location_valid = 1, modified_time = ?, "
        "revision = revision + (CASE WHEN location <> ? THEN 1 ELSE 0 END) WHERE id = ?");
    album.Bind(1, folder).Bind(2, KEL_Now()).Bind(3, folder).Bind(4, id).Run();
    // The album may have been deleted since it was loaded; throwing here keeps the write from
    // finishing as if it still existed.
    if (db.Changes() == 0) KEL::ThrowComError(REPOS_E_NOT_FOUND);
  };
  Store* target = &store;
  // Left until after the commit so that a failed write does not cost pictures that still exist
  // their cached images.
  change.m_afterCommit = [target, gone] { ForgetCachedImages(*target, *gone); };
  store.CommitNow(std::move(change));
  task.Worked(1);
}

void SynchronizeAlbums(Store& store, const std::vector<AlbumRecord>& albums, IProgressMonitor* monitor) {
  // Each album has a share of 100 units however many files it holds, so three albums make 300. An
  // exception or a cancel ends the loop, with the albums already committed left as they are.
  MonitorTask task(monitor, static_cast<int32>(albums.size()) * 100);
  for (const AlbumRecord& album : albums) {
    kelcore::InterfacePtr<IProgressMonitor> sub = SubMonitor(monitor, 100);
    SynchronizeAlbum(store, album, sub.Get());
    task.CheckCancel();
  }
}

void ForgetCachedImages(Store& store, const std::vector<int64>& pictureIds) {
  // 4500 IDs are deleted in batches of 2000, 2000 and 500. An empty list opens no transaction.
  for (size_t start = 0; start < pictureIds.size(); start += kBatch) {
    store.WriteCache([&](engines::Database& db) {
      engines::Statement remove = db.Prepare("DELETE FROM images WHERE picture_id = ?");
      for (size_t i = start; i < pictureIds.size() && i < start + kBatch; ++i) remove.Bind(1, pictureIds[i]).Run();
    });
  }
}

kelcore::InterfacePtr<IProgressMonitor> SubMonitor(IProgressMonitor* parent, int32 units) {
  // A null result is fine for the callees, since MonitorTask accepts a missing monitor.
  if (!parent) return kelcore::InterfacePtr<IProgressMonitor>();
  kelcore::InterfacePtr<ISubProgressMonitorInit> init;
  KEL::CreateByCid(KEL_SUB_PROGRESS_MONITOR_CID, init.Receive());
  KEL::CheckResult(init->Attach(parent, units, KEL_SUBPROGRESS_NO_STEP_LABELS));
  kelcore::InterfacePtr<IProgressMonitor> monitor;
  KEL::CheckResult(init->QueryInterface(IProgressMonitor::kIID, monitor.ReceiveVoid()));
  return monitor;
}

}  // namespace repos
