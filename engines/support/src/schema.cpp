/*
 * Builds the database and cache layouts by running SQL scripts and recording the version they
 * reach. A new database and an upgraded one go through the same steps, so both end with the same
 * tables. Tables and version number are written in one write transaction, so a failure leaves the
 * file at its former version.
 */
#include "engines/schema.h"

#include <objbase.h>

#include <cstdio>

namespace engines::schema {
namespace {

// The main category takes the explicit id 0, so generated ids start at 1. No column declares a
// reference: deleting a category or album does not cascade.
const char kVersion1[] = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE properties(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE categories(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  type INTEGER NOT NULL,
  name TEXT NOT NULL,
  brief TEXT NOT NULL DEFAULT '',
  authorize INTEGER NOT NULL DEFAULT 1,
  password BLOB,
  hint TEXT NOT NULL DEFAULT '');
CREATE TABLE albums(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  category_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  brief TEXT NOT NULL DEFAULT '',
  location TEXT NOT NULL,
  sort_method INTEGER NOT NULL DEFAULT 0,
  sort_direction INTEGER NOT NULL DEFAULT 0,
  cover BLOB,
  create_time INTEGER NOT NULL,
  modified_time INTEGER NOT NULL);
CREATE TABLE pictures(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  album_id INTEGER NOT NULL,
  file_name TEXT NOT NULL,
  name TEXT NOT NULL,
  brief TEXT NOT NULL DEFAULT '',
  file_size INTEGER NOT NULL,
  file_time INTEGER NOT NULL,
  format INTEGER NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  shared INTEGER NOT NULL DEFAULT 0,
  UNIQUE(album_id, file_name));
CREATE INDEX pictures_by_album ON pictures(album_id, shared);
CREATE INDEX albums_by_category ON albums(category_id);
INSERT INTO categories(id, type, name, authorize) VALUES (0, 0, 'Pictures', 1);
)sql";

// Version 2: revision counters, and the folder state last seen by a scan.
const char kVersion2[] = R"sql(
ALTER TABLE categories ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
ALTER TABLE albums ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
ALTER TABLE albums ADD COLUMN location_valid INTEGER NOT NULL DEFAULT 1;
ALTER TABLE pictures ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
)sql";

// Entry i leads from version i to i + 1. The array has kVersion entries, so raising kVersion
// without adding a script leaves a null one.
const char* const kSteps[kVersion] = {kVersion1, kVersion2};

void SetVersion(Database& db, int version) {
  char sql[40];
  std::snprintf(sql, sizeof sql, "PRAGMA user_version = %d", version);
  db.Exec(sql);
}

// 36 characters and the terminator, which fit the 40 bytes.
std::string NewId() {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) KEL::ThrowFailure();
  char text[40];
  std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

}  // namespace

int Version(Database& db) { return static_cast<int>(db.QueryInt("PRAGMA user_version")); }

// Call it outside a transaction, where SQLite can change the journal mode. WAL stays with the
// file; the other two settings last only as long as the connection.
void Configure(Database& db) {
  db.Exec("PRAGMA journal_mode = WAL");
  db.Exec("PRAGMA synchronous = NORMAL");
  db.Exec("PRAGMA foreign_keys = OFF");
}

void Create(Database& db, int version) {
  if (version < 1 || version > kVersion) KEL::ThrowInvalidArg();
  WriteTransaction transaction(db);
  // Tested under the write lock, so of two connections creating the same file the second sees the
  // first one's version and throws.
  if (Version(db) != 0) KEL::ThrowComError(REPOS_E_SCHEMA);
  for (int step = 0; step < version; ++step) db.Exec(kSteps[step]);
  db.Prepare("INSERT INTO meta(key, value) VALUES ('id', ?)").Bind(1, NewId()).Run();
  SetVersion(db, version);
  transaction.Commit();
}

void Upgrade(Database& db) {
  WriteTransaction transaction(db);
  int version = Version(db);
  if (version < 1 || version > kVersion) KEL::ThrowComError(REPOS_E_SCHEMA);
  // A version 1 file runs only kSteps[1]; a current one runs nothing. Version 0 was refused above,
  // as it has no tables to alter.
  for (int step = version; step < kVersion; ++step) db.Exec(kSteps[step]);
  SetVersion(db, kVersion);
  transaction.Commit();
}

void CreateCache(Database& db) {
  WriteTransaction transaction(db);
  // A cache that already has a version is left as it is, so repeated calls do no harm.
  if (Version(db) == 0) {
    db.Exec(R"sql(
CREATE TABLE images(
  picture_id INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  file_size INTEGER NOT NULL,
  file_time INTEGER NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(picture_id, kind)) WITHOUT ROWID;
)sql");
    SetVersion(db, kCacheVersion);
  }
  transaction.Commit();
}

}  // namespace engines::schema
