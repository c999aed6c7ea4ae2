// The data service over real database files in a profile folder: the state
// of a missing, current, older, damaged, newer file and of a damaged image
// cache; the actions each offers; and what Start does with them. Nothing is
// ever deleted: files that are replaced are found moved aside, unchanged.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "db/data_service.h"
#include "engine_environment.h"
#include "engines/schema.h"
#include "engines/values.h"
#include "pictures.h"
#include "repos/repository.h"

namespace {

using namespace enginetest;
using namespace db;
using engines::Database;

// A file that cannot be opened reads as empty, so a comparison with the expected bytes fails
// instead of the read.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Database files of the folder whose names start with `prefix`, without
// SQLite's "-wal" and "-shm" companions (which move with them).
std::vector<std::wstring> FilesStarting(const std::wstring& folder, const std::wstring& prefix) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\" + prefix + L"*").c_str(), &data);
  // Also the answer when no name matches, which gives an empty list.
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring name = data.cFileName;
    // The length test comes first because size() - 4 would wrap around for shorter names.
    if (name.size() > 4 && (name.compare(name.size() - 4, 4, L"-wal") == 0 || name.compare(name.size() - 4, 4, L"-shm") == 0))
      continue;
    out.push_back(folder + L"\\" + name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // Windows promises no order for the names it finds.
  std::sort(out.begin(), out.end());
  return out;
}

// Makes the expected pair in a function call, since EXPECT_EQ would split a bare braced pair at
// its comma.
std::pair<int32, int32> StateIs(int32 state, int32 detail) { return {state, detail}; }

// Gives each test a profile folder of its own and the steps to fill and inspect it. A test lays
// out files, calls Examine for a service that looks at them, chooses an action where one is
// needed, calls Start, and then reads the files through connections of its own rather than
// trusting the service's word.
class DataServiceTest : public ::testing::Test {
 public:  // the state table's set-up steps use the helpers
  TempFolder m_profile;
  std::wstring DatabasePath() const { return m_profile / L"repository.db"; }
  std::wstring CachePath() const { return m_profile / L"imagecache.db"; }

  // Each call makes a new service, so the state reported comes from the files as they are now. The
  // check is EXPECT because ASSERT cannot be used in a function that returns a value.
  kelcore::InterfacePtr<IDataService> Examine() {
    auto service = Create<IDataService>(kDataServiceCid);
    EXPECT_EQ(service->Initialize(FileAt(m_profile.Path()).Get()), KEL_OK);
    return service;
  }
  static std::vector<int32> Actions(IDataService* service) {
    uint32 count = 0;
    int32* array = nullptr;
    EXPECT_EQ(service->GetAvailableActions(&count, &array), KEL_OK);
    // The array belongs to the caller: it is copied, then released with KEL_Free. A null array
    // with count 0 gives an empty vector.
    std::vector<int32> out(array, array + count);
    KEL_Free(array);
    return out;
  }
  static std::pair<int32, int32> State(IDataService* service) {
    // Starting at -1 keeps an unwritten detail from passing for the expected 0.
    int32 state = -1, detail = -1;
    EXPECT_EQ(service->GetState(&state), KEL_OK);
    EXPECT_EQ(service->GetStateDetail(&detail), KEL_OK);
    return {state, detail};
  }
  // A database of `version` holding one album in a user category.
  void MakeDatabase(int version) {
    Database db(engines::Utf8(DatabasePath()), Database::kReadWriteCreate);
    engines::schema::Configure(db);
    // Throws if the file already has a version, so this needs a profile without a database.
    engines::schema::Create(db, version);
    // Names only columns that version 1 has, so the same rows fit every schema version. The album
    // gets the generated id 1, which the pictures inserted by a later test refer to.
    db.Exec("INSERT INTO categories(id, type, name, authorize) VALUES (5, 2, 'Trips', 4)");
    db.Exec("INSERT INTO albums(category_id, name, location, create_time, modified_time) "
            "VALUES (5, 'Alps', 'C:\\Photos\\Alps', 1, 1)");
  }
  // A sound current database with its cache and a backup, as after a start.
  void MakeStartedProfile() {
    MakeDatabase(engines::schema::kVersion);
    // Start on a current database adds the cache and the backup. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(Examine()->Start(), KEL_OK);
  }
  int64 AlbumsNamed(const char* name) {
    // Read-only mode does not create files, so a missing database throws here instead of counting
    // 0.
    Database db(engines::Utf8(DatabasePath()), Database::kReadOnly);
    engines::Statement query = db.Prepare("SELECT count(*) FROM albums WHERE name = ?");
    query.Bind(1, std::string(name));
    return query.Step() ? query.Int64(0) : -1;
  }
  // Throws for a missing file, so comparing the version also proves that the file exists.
  int SchemaVersion(const std::wstring& path) {
    Database db(engines::Utf8(path), Database::kReadOnly);
    return engines::schema::Version(db);
  }
};

// Runs a table of profiles: each case lays out its files, and a new service must report the given
// state, detail and actions, the actions in the given order. The service is only asked, never
// started, apart from the start some cases need as preparation.
TEST_F(DataServiceTest, StatesAndTheirActions) {
  struct Case {
    const char* name;
    std::function<void(DataServiceTest&)> setUp;
    int32 state, detail;
    std::vector<int32> actions;
  };
  const std::vector<uint8_t> garbage = NoiseBytes(8192, 11);
  const Case cases[] = {
      {"no database yet", [](DataServiceTest&) {}, kStateMissing, 0, {}},
      {"an empty file", [](DataServiceTest& t) { WriteBytes(t.DatabasePath(), {}); }, kStateMissing, 0, {}},
      {"a current database", [](DataServiceTest& t) { t.MakeStartedProfile(); }, kStateCurrent, 0, {}},
      {"an older schema", [](DataServiceTest& t) { t.MakeDatabase(1); }, kStateOlder, 1,
       {kActionUpgrade, kActionStartEmpty}},
      {"a file that is no database", [&](DataServiceTest& t) { WriteBytes(t.DatabasePath(), garbage); },
       kStateDamaged, kDamagedDatabase, {kActionStartEmpty}},
      {"a damaged database with a backup",
       [&](DataServiceTest& t) {
         // This start leaves the backup that makes kActionRestoreBackup available; the case before
         // has the same garbage but no backup.
         t.MakeStartedProfile();
         WriteBytes(t.DatabasePath(), garbage);
       },
       kStateDamaged, kDamagedDatabase, {kActionRestoreBackup, kActionStartEmpty}},
      {"a newer schema",
       [](DataServiceTest& t) {
         // A sound database in which only the version number changes, 99 against a kVersion of 2,
         // so nothing but the number can cause the state. It was never started, so there is no
         // backup to offer.
         t.MakeDatabase(engines::schema::kVersion);
         Database db(engines::Utf8(t.DatabasePath()), Database::kReadWrite);
         db.Exec("PRAGMA user_version = 99");
       },
       kStateDamaged, kDamagedNewer, {kActionStartEmpty}},
      {"a damaged image cache",
       [&](DataServiceTest& t) {
         // Only the cache is overwritten. The state is damaged, yet the action list is empty,
         // because Start renews a cache without a decision.
         t.MakeStartedProfile();
         WriteBytes(t.CachePath(), garbage);
       },
       kStateDamaged, kDamagedImageCache, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs an empty folder: Create refuses a database that has a version, and a backup
    // left by an earlier case would add an action.
    RemoveTree(m_profile.Path());
    CreateDirectoryW(m_profile.Path().c_str(), nullptr);
    c.setUp(*this);
    auto service = Examine();
    EXPECT_EQ(State(service.Get()), StateIs(c.state, c.detail));
    EXPECT_EQ(Actions(service.Get()), c.actions);
  }
}

// With no database there is nothing to decide, so Start works without SetAction and makes all
// three files. The same service then reports the new state, so Start has to refresh what
// Initialize found.
TEST_F(DataServiceTest, MissingDatabaseIsCreatedWithItsCacheAndBackup) {
  auto service = Examine();
  ASSERT_EQ(service->Start(), KEL_OK);
  EXPECT_EQ(State(service.Get()), StateIs(kStateCurrent, 0));
  EXPECT_EQ(SchemaVersion(DatabasePath()), engines::schema::kVersion);
  EXPECT_EQ(SchemaVersion(CachePath()), engines::schema::kCacheVersion);
  EXPECT_EQ(SchemaVersion(m_profile / L"repository.db.backup"), engines::schema::kVersion);
}

// Start must refuse an older schema until an action is set, and must leave the file alone when it
// refuses. After the upgrade the album is still there, and a copy of the old file remains at
// version 1.
TEST_F(DataServiceTest, OlderSchemaWaitsForADecisionThenUpgradesKeepingACopy) {
  MakeDatabase(1);
  auto service = Examine();
  EXPECT_EQ(service->Start(), DB_E_DECISION_NEEDED);
  EXPECT_EQ(SchemaVersion(DatabasePath()), 1);
  // No start has succeeded in this profile, so there is no backup to restore.
  EXPECT_EQ(service->SetAction(kActionRestoreBackup), DB_E_ACTION_UNAVAILABLE);
  ASSERT_EQ(service->SetAction(kActionUpgrade), KEL_OK);
  // Set to 1 so that the 0 expected below must have been written by the call.
  int32 available = 1;
  EXPECT_EQ(service->GetOptionAvailable(&available), KEL_OK);
  EXPECT_EQ(available, 0);
  EXPECT_EQ(service->SetOption(1), DB_E_ACTION_UNAVAILABLE);
  ASSERT_EQ(service->Start(), KEL_OK);

  EXPECT_EQ(State(service.Get()), StateIs(kStateCurrent, 0));
  EXPECT_EQ(SchemaVersion(DatabasePath()), engines::schema::kVersion);
  EXPECT_EQ(AlbumsNamed("Alps"), 1);
  std::vector<std::wstring> copies = FilesStarting(m_profile.Path(), L"repository.db.schema1-");
  ASSERT_EQ(copies.size(), 1u);
  // The copy must open as a version 1 database, so it was made before the upgrade changed the
  // file.
  EXPECT_EQ(SchemaVersion(copies[0]), 1);
}

// The album can only come back from the backup made in MakeStartedProfile, since the database
// itself is overwritten with noise.
TEST_F(DataServiceTest, DamagedDatabaseIsMovedAsideAndTheBackupRestored) {
  MakeStartedProfile();
  // The two contents differ in length, so a mix-up of database and journal would show.
  const std::vector<uint8_t> garbage = NoiseBytes(8192, 5), wal = NoiseBytes(4096, 6);
  WriteBytes(DatabasePath(), garbage);
  WriteBytes(DatabasePath() + L"-wal", wal);
  auto service = Examine();
  ASSERT_EQ(service->SetAction(kActionRestoreBackup), KEL_OK);
  ASSERT_EQ(service->Start(), KEL_OK);

  EXPECT_EQ(State(service.Get()), StateIs(kStateCurrent, 0));
  EXPECT_EQ(AlbumsNamed("Alps"), 1);
  std::vector<std::wstring> aside = FilesStarting(m_profile.Path(), L"repository.db.damaged-");
  // One file, although two were moved: FilesStarting leaves out the -wal companion, which is
  // compared separately below.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadAll(aside[0]), garbage);
  EXPECT_EQ(ReadAll(aside[0] + L"-wal"), wal);  // the journal moved with its file, unchanged
}

TEST_F(DataServiceTest, StartingEmptyCanCarryTheReadableAlbumsOver) {
  // Enough pictures for their table to fill the file's last pages, which
  // are then overwritten: the check fails, the albums still read.
  MakeDatabase(engines::schema::kVersion);
  {
    Database db(engines::Utf8(DatabasePath()), Database::kReadWrite);
    // Leaves WAL mode, so the rows go into the main file, the only one that ReadAll reads and the
    // noise overwrites. SQLite allows this change only outside a transaction, hence before the
    // next line.
    db.Exec("PRAGMA journal_mode = DELETE");
    // One transaction for all 3000 rows spares a commit for each.
    engines::WriteTransaction transaction(db);
    engines::Statement insert = db.Prepare(
        "INSERT INTO pictures(album_id, file_name, name, file_size, file_time, format, width, height) "
        "VALUES (1, ?, ?, 1, 1, 1, 1, 1)");
    for (int i = 0; i < 3000; ++i) {
      std::string name = "picture-number-" + std::to_string(i) + ".jpg";
      // Run clears the bindings, so both parameters are bound on every pass. The number keeps the
      // file names distinct, as UNIQUE(album_id, file_name) demands.
      insert.Bind(1, name).Bind(2, name).Run();
    }
    transaction.Commit();
  }
  std::vector<uint8_t> bytes = ReadAll(DatabasePath());
  // The noise covers 8 pages of 4096 bytes. With more than 16 in the file, at least the first half
  // stays intact, where the tables made first have their pages.
  ASSERT_GT(bytes.size(), 16u * 4096);
  std::vector<uint8_t> noise = NoiseBytes(8 * 4096, 9);
  std::copy(noise.begin(), noise.end(), bytes.end() - noise.size());
  WriteBytes(DatabasePath(), bytes);

  auto service = Examine();
  EXPECT_EQ(State(service.Get()), StateIs(kStateDamaged, kDamagedDatabase));
  int32 available = 1;
  ASSERT_EQ(service->GetOptionAvailable(&available), KEL_OK);
  EXPECT_EQ(available, 0);  // no action chosen yet
  ASSERT_EQ(service->SetAction(kActionStartEmpty), KEL_OK);
  ASSERT_EQ(service->GetOptionAvailable(&available), KEL_OK);
  EXPECT_EQ(available, 1);
  ASSERT_EQ(service->SetOption(1), KEL_OK);
  ASSERT_EQ(service->Start(), KEL_OK);

  EXPECT_EQ(State(service.Get()), StateIs(kStateCurrent, 0));
  EXPECT_EQ(AlbumsNamed("Alps"), 1);
  Database db(engines::Utf8(DatabasePath()), Database::kReadOnly);
  // The option carries over albums and categories but no pictures.
  EXPECT_EQ(db.QueryInt("SELECT count(*) FROM pictures"), 0);
  // Type and authorize are compared too, so a category remade from its name alone would fail.
  EXPECT_EQ(db.QueryInt("SELECT count(*) FROM categories WHERE name = 'Trips' AND type = 2 AND authorize = 4"), 1);
  std::vector<std::wstring> aside = FilesStarting(m_profile.Path(), L"repository.db.damaged-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadAll(aside[0]), bytes);
}

// Start is called without SetAction and must succeed, unlike with a damaged database. The albums
// stay, and the old cache is found aside byte for byte.
TEST_F(DataServiceTest, DamagedImageCacheIsRenewedWithoutAsking) {
  MakeStartedProfile();
  const std::vector<uint8_t> garbage = NoiseBytes(5000, 2);
  WriteBytes(CachePath(), garbage);
  auto service = Examine();
  ASSERT_EQ(service->Start(), KEL_OK);
  EXPECT_EQ(State(service.Get()), StateIs(kStateCurrent, 0));
  EXPECT_EQ(SchemaVersion(CachePath()), engines::schema::kCacheVersion);
  EXPECT_EQ(AlbumsNamed("Alps"), 1);
  std::vector<std::wstring> aside = FilesStarting(m_profile.Path(), L"imagecache.db.damaged-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadAll(aside[0]), garbage);
}

TEST_F(DataServiceTest, ACurrentDatabaseStartsAsItIsAndGetsAMissingCacheAndAFreshBackup) {
  MakeStartedProfile();
  // The asserted deletions also prove that the first start had made both files.
  ASSERT_TRUE(DeleteFileW(CachePath().c_str()));
  const std::wstring backup = m_profile / L"repository.db.backup";
  ASSERT_TRUE(DeleteFileW(backup.c_str()));
  auto service = Examine();
  EXPECT_EQ(State(service.Get()), StateIs(kStateCurrent, 0));
  ASSERT_EQ(service->Start(), KEL_OK);
  EXPECT_EQ(State(service.Get()), StateIs(kStateCurrent, 0));
  EXPECT_EQ(SchemaVersion(CachePath()), engines::schema::kCacheVersion);
  EXPECT_EQ(SchemaVersion(backup), engines::schema::kVersion);
  EXPECT_EQ(AlbumsNamed("Alps"), 1);
  // The backup it made is offered once the database fails.
  WriteBytes(DatabasePath(), NoiseBytes(8192, 4));
  // A new service is needed to see the damage done after the first one started.
  auto later = Examine();
  EXPECT_EQ(Actions(later.Get()), (std::vector<int32>{kActionRestoreBackup, kActionStartEmpty}));
}

// An empty cache file is sound but has no tables yet: Start makes them.
TEST_F(DataServiceTest, AnEmptyCacheFileOfACurrentDatabaseGetsItsTables) {
  MakeStartedProfile();
  WriteBytes(CachePath(), {});
  auto service = Examine();
  // An empty cache does not count as damaged, unlike one filled with noise.
  EXPECT_EQ(State(service.Get()), StateIs(kStateCurrent, 0));
  ASSERT_EQ(service->Start(), KEL_OK);
  EXPECT_EQ(SchemaVersion(CachePath()), engines::schema::kCacheVersion);
}

// The out pointer passed to GetState is valid, so the error can only come from the missing
// Initialize. Initialize itself rejects a null folder with the pointer error.
TEST_F(DataServiceTest, CallsBeforeInitializeFail) {
  auto service = Create<IDataService>(kDataServiceCid);
  int32 state = 0;
  EXPECT_EQ(service->GetState(&state), DB_E_NOT_INITIALIZED);
  EXPECT_EQ(service->Start(), DB_E_NOT_INITIALIZED);
  EXPECT_EQ(service->Initialize(nullptr), KEL_E_POINTER);
}

}  // namespace
