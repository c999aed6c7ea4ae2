/*
 * Inspects, creates, upgrades, backs up and restores the SQLite files of a profile folder. Inspect
 * only reads, and sorts what it finds into a state; the other methods change files and leave it to
 * the caller to pick the right one. A database or cache that is in the way is renamed to a free
 * name carrying a reason and the time. MoveDatabaseAside remembers that name, so that
 * CarryAlbumsOver can read the albums back from the old file.
 */
#include "database_files.h"

#include <windows.h>

#include <cstdio>
#include <map>

#include "db/data_service.h"
#include "engines/schema.h"
#include "engines/values.h"
#include "repos/repository.h"

namespace db {
namespace {

using engines::Database;
using engines::Utf8;

// The empty entry is the main file itself. Committed changes may still be only in the "-wal" file,
// so the three have to travel together; one left behind would also lie beside the next database of
// that name.
const wchar_t* const kCompanions[] = {L"", L"-wal", L"-shm"};

std::wstring Join(const std::wstring& folder, const char* name) { return folder + L"\\" + engines::Wide(name); }

// Gives 0 when the attributes cannot be read, the same as for an empty file. The halves are joined
// because each holds 32 bits: high 1 and low 0 make 4294967296.
uint64 FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Local time in fixed-width fields, so names with the same tag sort by time.
std::wstring TimeSuffix() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[32];
  std::swprintf(text, 32, L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond);
  return text;
}

// A name beside `path` that no file has yet: "<path>.<tag>", then "-2", "-3"...
std::wstring FreeName(const std::wstring& path, const std::wstring& tag) {
  std::wstring base = path + L"." + tag;
  std::wstring name = base;
  // A stray "-wal" also makes a name taken, since it would end up beside the moved file. If
  // "x.tag" and "x.tag-2" exist, the result is "x.tag-3".
  for (int n = 2; FileExists(name) || FileExists(name + L"-wal"); ++n) name = base + L"-" + std::to_wstring(n);
  return name;
}

// Files that may be damaged are only ever opened read-only: a writable
// connection to a file that is no database deletes its "-wal" companion.

// The schema version of a database file that passes its check; -1 when it
// is no sound database of ours.
int SoundVersion(const std::wstring& path) {
  try {
    Database db(Utf8(path), Database::kReadOnly);
    db.Exec("BEGIN");  // one read lock for both looks
    int version = engines::schema::Version(db);
    if (version < 1 || !db.QuickCheckOk()) return -1;
    return version;
  } catch (const engines::DatabaseError&) {
    return -1;
  }
}

// The count itself is ignored; the query is a probe that fails when the table is missing or cannot
// be read.
bool AlbumsReadable(Database& db) {
  try {
    db.QueryInt("SELECT count(*) FROM albums");
    return true;
  } catch (const engines::DatabaseError&) {
    return false;
  }
}

// `complete` (when given): the cache is sound and already has its tables.
bool CacheSound(const std::wstring& path, bool* complete = nullptr) {
  if (complete) *complete = false;
  // A missing cache counts as sound but not complete, so it does not make the state damaged and
  // Start knows to create it.
  if (!FileExists(path)) return true;
  try {
    Database db(Utf8(path), Database::kReadOnly);
    db.Exec("BEGIN");  // one read lock for both looks
    int version = engines::schema::Version(db);
    // Version 0 is a file that has no tables yet. Any other version than the current one, older or
    // newer, fails, and the cache is then set aside and not upgraded.
    if (!(version == 0 || version == engines::schema::kCacheVersion) || !db.QuickCheckOk()) return false;
    if (complete) *complete = version == engines::schema::kCacheVersion;
    return true;
  } catch (const engines::DatabaseError&) {
    return false;
  }
}

void MoveFiles(const std::wstring& from, const std::wstring& to) {
  // Files that do not exist are skipped, so a call with nothing to move does nothing. The move has
  // no replace flag: a target that already exists makes it throw.
  for (const wchar_t* companion : kCompanions) {
    std::wstring source = from + companion;
    if (!FileExists(source)) continue;
    if (!MoveFileExW(source.c_str(), (to + companion).c_str(), MOVEFILE_WRITE_THROUGH))
      KEL::ThrowComError(KEL_E_FILE_ACCESS_DENIED);
  }
}

}  // namespace

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

DatabaseFiles::DatabaseFiles(std::wstring folder) : m_folder(std::move(folder)) {}

std::wstring DatabaseFiles::DatabasePath() const { return Join(m_folder, repos::kDatabaseFileName); }
std::wstring DatabaseFiles::CachePath() const { return Join(m_folder, repos::kImageCacheFileName); }
std::wstring DatabaseFiles::BackupPath() const { return Join(m_folder, kBackupFileName); }

Inspection DatabaseFiles::Inspect() const {
  Inspection result;
  // Only a damaged database is offered the backup: only then is it read.
  const auto damaged = [this, &result](int32 detail) {
    // The backup gets the same version and integrity check as a database, not just a look at
    // whether it exists.
    const int backup = FileExists(BackupPath()) ? SoundVersion(BackupPath()) : -1;
    // An older schema is good enough because RestoreBackup upgrades it after copying; a newer one
    // cannot be used.
    result.m_backupUsable = backup >= 1 && backup <= engines::schema::kVersion;
    result.m_state = kStateDamaged;
    result.m_detail = detail;
  };
  const std::wstring path = DatabasePath();
  // An empty file holds nothing to lose: it is as good as none.
  if (!FileExists(path) || (FileSize(path) == 0 && !FileExists(path + L"-wal"))) {
    result.m_state = kStateMissing;
    return result;
  }
  int version = -1;
  try {
    // One connection and one read transaction for every look at the file:
    // each statement on its own would lock and unlock it again.
    Database db(Utf8(path), Database::kReadOnly);
    db.Exec("BEGIN");
    // Asked before the version and the check, so the answer is also there for a newer or damaged
    // file, where it decides whether the albums can be carried over.
    result.m_albumsReadable = AlbumsReadable(db);
    version = engines::schema::Version(db);
    // Tested before the integrity check, so a file from a newer schema is reported as newer
    // whether or not it would pass.
    if (version > engines::schema::kVersion) {
      damaged(kDamagedNewer);
      return result;
    }
    // A bad version or a failed check ends up as -1, like an exception, and all of them become
    // kDamagedDatabase below.
    if (version < 1 || !db.QuickCheckOk()) version = -1;
  } catch (const engines::DatabaseError&) {
    version = -1;
  }
  // If kVersion were 5, a sound version 3 would give kStateOlder with detail 3, and version 5
  // would go on to the cache, which is looked at only when the database is sound and current.
  if (version < 1) {
    damaged(kDamagedDatabase);
  } else if (version < engines::schema::kVersion) {
    result.m_state = kStateOlder;
    result.m_detail = version;
  } else if (!CacheSound(CachePath(), &result.m_cacheComplete)) {
    result.m_state = kStateDamaged;
    result.m_detail = kDamagedImageCache;
  } else {
    result.m_state = kStateCurrent;
  }
  return result;
}

void DatabaseFiles::CreateDatabase() const {
  {
    // Create mode makes the file if there is none. A caller replacing an old database has to move
    // it aside first.
    Database db(Utf8(DatabasePath()), Database::kReadWriteCreate);
    engines::schema::Configure(db);
    engines::schema::Create(db);
  }
  RenewCacheIfDamaged();
}

void DatabaseFiles::RenewCacheIfDamaged() const {
  // A missing cache passes as sound, so nothing is moved and the next call simply creates it.
  if (!CacheSound(CachePath())) MoveFiles(CachePath(), FreeName(CachePath(), L"damaged-" + TimeSuffix()));
  MakeCacheWhereMissing();
}

void DatabaseFiles::MakeCacheWhereMissing() const {
  Database cache(Utf8(CachePath()), Database::kReadWriteCreate);
  engines::schema::Configure(cache);
  engines::schema::CreateCache(cache);
}

void DatabaseFiles::MakeBackup() const {
  const std::wstring backup = BackupPath();
  const std::wstring fresh = backup + L".new";
  // A ".new" file left by an interrupted backup is moved out of the way, so the copy starts under
  // an unused name.
  MoveFiles(fresh, FreeName(fresh, L"stale-" + TimeSuffix()));
  {
    Database db(Utf8(DatabasePath()), Database::kReadWrite);
    db.BackupTo(Utf8(fresh));
  }
  // The last backup is replaced only by a complete new one.
  if (!MoveFileExW(fresh.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    KEL::ThrowComError(KEL_E_FILE_ACCESS_DENIED);
}

void DatabaseFiles::KeepSchemaCopy(int32 version) const {
  // For version 3 the copy is named "<database>.schema3-<time>".
  const std::wstring copy = FreeName(DatabasePath(), L"schema" + std::to_wstring(version) + L"-" + TimeSuffix());
  Database db(Utf8(DatabasePath()), Database::kReadWrite);
  db.BackupTo(Utf8(copy));
}

void DatabaseFiles::UpgradeDatabase() const {
  Database db(Utf8(DatabasePath()), Database::kReadWrite);
  engines::schema::Configure(db);
  engines::schema::Upgrade(db);
}

void DatabaseFiles::MoveDatabaseAside(const char* reason) const {
  // The name is stored before the move, and a later move overwrites it, so LastMovedAside has to
  // be read before another one.
  m_movedAside = FreeName(DatabasePath(), engines::Wide(reason) + L"-" + TimeSuffix());
  MoveFiles(DatabasePath(), m_movedAside);
}

void DatabaseFiles::RestoreBackup() const {
  // Checked again before the present database is touched: without a usable backup this throws and
  // leaves that database where it is.
  const int version = SoundVersion(BackupPath());
  if (version < 1 || version > engines::schema::kVersion) KEL::ThrowComError(DB_E_NO_BACKUP);
  if (FileExists(DatabasePath())) MoveDatabaseAside("damaged");
  // TRUE makes the copy fail if the target exists, so it cannot overwrite a database. Copying, not
  // moving, keeps the backup itself.
  if (!CopyFileW(BackupPath().c_str(), DatabasePath().c_str(), TRUE)) KEL::ThrowComError(KEL_E_FILE_ACCESS_DENIED);
  // The backup may date from before a schema change, so the restored file is brought up to the
  // current version.
  if (version < engines::schema::kVersion) UpgradeDatabase();
  RenewCacheIfDamaged();
}

void DatabaseFiles::CarryAlbumsOver(const std::wstring& from) const {
  struct Album {
    std::string m_name, m_brief, m_location;
    int64 m_sortMethod, m_sortDirection, m_createTime;
    bool m_inMain;
    std::string m_category;
    int64 m_authorize;
    std::string m_hint;
  };
  // The rows are gathered in memory first, so the old file is closed again before the new database
  // is opened for writing.
  std::vector<Album> albums;
  try {
    Database old(Utf8(from), Database::kReadOnly);
    // The left join keeps albums whose category row is missing, and coalesce fills in defaults for
    // them. Ordering by id makes the new rows follow the old order.
    engines::Statement rows = old.Prepare(
        "SELECT a.name, a.brief, a.location, a.sort_method, a.sort_direction, a.create_time, "
        "coalesce(c.type, 0), coalesce(c.name, ''), coalesce(c.authorize, 1), coalesce(c.hint, '') "
        "FROM albums a LEFT JOIN categories c ON c.id = a.category_id ORDER BY a.id");
    while (rows.Step()) {
      albums.push_back({rows.Text(0), rows.Text(1), rows.Text(2), rows.Int64(3), rows.Int64(4), rows.Int64(5),
                        rows.Int64(6) == repos::kCategoryMain, rows.Text(7), rows.Int64(8), rows.Text(9)});
    }
  } catch (const engines::DatabaseError&) {
    // A damaged file yields the rows read before the damage.
  }
  Database db(Utf8(DatabasePath()), Database::kReadWrite);
  engines::WriteTransaction transaction(db);
  // Maps a category name to its new id, so three albums in "Trips" create one row. Old categories
  // that share a name are merged, with the access setting and hint of the first one met.
  std::map<std::string, int64> categories;
  const int64 now = KEL_Now();
  for (const Album& album : albums) {
    int64 category = repos::kMainCategoryId;
    if (!album.m_inMain) {
      auto found = categories.find(album.m_category);
      if (found == categories.end()) {
        db.Prepare("INSERT INTO categories(type, name, authorize, hint) VALUES (?, ?, ?, ?)")
            .Bind(1, repos::kCategoryUser)
            .Bind(2, album.m_category)
            // A password is not carried over: such a category starts private.
            .Bind(3, album.m_authorize == repos::kAuthorizePassword ? int64(repos::kAuthorizePrivate) : album.m_authorize)
            .Bind(4, album.m_hint)
            .Run();
        // The id has to be read before the album insert below, which would replace it as the last
        // one.
        found = categories.emplace(album.m_category, db.LastInsertId()).first;
      }
      category = found->second;
    }
    // Only the album's own row is copied, not its pictures. The creation time is kept, while the
    // modified time is that of the copying, the same for all albums.
    db.Prepare(
          "INSERT INTO albums(category_id, name, brief, location, sort_method, sort_direction, create_time, "
          "modified_time, location_valid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)")
        .Bind(1, category)
        .Bind(2, album.m_name)
        .Bind(3, album.m_brief)
        .Bind(4, album.m_location)
        .Bind(5, album.m_sortMethod)
        .Bind(6, album.m_sortDirection)
        .Bind(7, album.m_createTime)
        .Bind(8, now)
        .Run();
  }
  // The new categories and albums are committed together, after the last insert has succeeded.
  transaction.Commit();
}

}  // namespace db
