// The files of a profile folder that the data service looks after: the
// repository's database (with SQLite's "-wal" and "-shm" companions), its
// image cache and the backup. Files are moved aside, copied and created;
// none is ever deleted.
#pragma once

#include <string>

#include "kel/base.h"

namespace db {

inline constexpr const char* kBackupFileName = "repository.db.backup";

struct Inspection {
  int32 m_state = 0;
  int32 m_detail = 0;
  bool m_backupUsable = false;   // a damaged database's backup exists, passes its check and has a known schema
  bool m_albumsReadable = false; // the albums of the present file can be read
  bool m_cacheComplete = false;  // a current database's image cache exists with its tables
};

class DatabaseFiles {
 public:
  explicit DatabaseFiles(std::wstring folder);

  std::wstring DatabasePath() const;
  std::wstring CachePath() const;
  std::wstring BackupPath() const;

  Inspection Inspect() const;

  // A new database (and cache) where there is none.
  void CreateDatabase() const;
  // The image cache set aside and begun again when it fails its check.
  void RenewCacheIfDamaged() const;
  // The image cache (or its tables) made where missing, without a check.
  void MakeCacheWhereMissing() const;
  // Keeps a copy of the sound database as the backup (replacing the last).
  void MakeBackup() const;
  // A copy of the database beside it, named for its old schema.
  void KeepSchemaCopy(int32 version) const;
  void UpgradeDatabase() const;
  // The database and its companions moved to "<name>.<reason>-<time>".
  void MoveDatabaseAside(const char* reason) const;
  void RestoreBackup() const;
  // The albums (and their categories) of the file at `from` copied into the
  // database; what cannot be read is left behind.
  void CarryAlbumsOver(const std::wstring& from) const;
  // The file name the last MoveDatabaseAside gave the database.
  const std::wstring& LastMovedAside() const { return m_movedAside; }

 private:
  std::wstring m_folder;
  mutable std::wstring m_movedAside;
};

bool FileExists(const std::wstring& path);

}  // namespace db
