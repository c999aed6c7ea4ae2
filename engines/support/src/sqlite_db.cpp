/*
 * Wraps the SQLite C calls so that destructors free the handles and failures become exceptions. A
 * Database prepares Statements on its handle; a Statement is bound, stepped, read column by
 * column, and reset before it is bound again. Failed calls end in ThrowSqlite, which takes the
 * message from the connection, and ResultForSqlite, which picks the result code.
 */
#include "engines/sqlite_db.h"

#include <sqlite3.h>

#include <utility>

namespace engines {

qvresult ResultForSqlite(int rc) {
  // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX, 779, becomes 11,
  // SQLITE_CORRUPT.
  switch (rc & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return REPOS_E_DAMAGED;
    case SQLITE_NOMEM:
      return KEL_E_OUTOFMEMORY;
    default:
      return REPOS_E_DATABASE;
  }
}

void ThrowSqlite(sqlite3* db, int rc) {
  // The connection holds only its latest error, so call this before using it again.
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw DatabaseError(ResultForSqlite(rc), rc, message);
}

Statement::Statement(sqlite3* db, const char* sql) : m_db(db) {
  int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
  // No destructor runs after this throw, but a failed prepare leaves m_stmt null, so nothing
  // leaks.
  if (rc != SQLITE_OK) ThrowSqlite(db, rc);
}

Statement::~Statement() {
  if (m_stmt) sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt) { other.m_stmt = nullptr; }

void Statement::Fail(int rc) const { ThrowSqlite(m_db, rc); }

Statement& Statement::Bind(int index, int64 value) {
  int rc = sqlite3_bind_int64(m_stmt, index, value);
  if (rc != SQLITE_OK) Fail(rc);
  return *this;
}

Statement& Statement::Bind(int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be bound.
  int rc = sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) Fail(rc);
  return *this;
}

Statement& Statement::BindBlob(int index, const void* data, size_t size) {
  // Non-null data of size 0 binds an empty blob, which is not NULL.
  int rc = data ? sqlite3_bind_blob64(m_stmt, index, data, size, SQLITE_TRANSIENT) : sqlite3_bind_null(m_stmt, index);
  if (rc != SQLITE_OK) Fail(rc);
  return *this;
}

Statement& Statement::BindNull(int index) {
  int rc = sqlite3_bind_null(m_stmt, index);
  if (rc != SQLITE_OK) Fail(rc);
  return *this;
}

bool Statement::Step() {
  int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(rc);
}

// Steps past any rows, then clears the bindings: parameters must be bound anew before the next
// run, or they are NULL.
void Statement::Run() {
  while (Step()) {
  }
  Reset();
}

void Statement::Reset() {
  sqlite3_reset(m_stmt);
  sqlite3_clear_bindings(m_stmt);
}

int64 Statement::Int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

std::string Statement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(m_stmt, column);
  // Asked after the text, since sqlite3_column_text may convert the value and change its size.
  int size = sqlite3_column_bytes(m_stmt, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

std::vector<unsigned char> Statement::Blob(int column) const {
  const void* data = sqlite3_column_blob(m_stmt, column);
  int size = sqlite3_column_bytes(m_stmt, column);
  // SQLite returns a null pointer for an empty blob too; only IsNull tells it from NULL.
  if (!data || size <= 0) return {};
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

Database::Database(const std::string& path, Mode mode) {
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  switch (mode) {
    case kReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case kReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case kReadOnly: flags |= SQLITE_OPEN_READONLY; break;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // A failed open usually still yields a handle, which must be closed, after its message has been
  // copied.
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (db) sqlite3_close_v2(db);
    throw DatabaseError(ResultForSqlite(rc), rc, message);
  }
  m_db = db;
  sqlite3_busy_timeout(m_db, 10000);
  // Defensive settings for files that may come from elsewhere.
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

Database::~Database() {
  // sqlite3_close_v2 puts off the real closing until the last statement is finalized.
  if (m_db) sqlite3_close_v2(m_db);
}

Database::Database(Database&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }

void Database::Exec(const char* sql) {
  char* error = nullptr;
  int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
  if (error) sqlite3_free(error);
  if (rc != SQLITE_OK) ThrowSqlite(m_db, rc);
}

int64 Database::LastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

int Database::Changes() const { return sqlite3_changes(m_db); }

int64 Database::QueryInt(const char* sql) {
  Statement statement = Prepare(sql);
  return statement.Step() ? statement.Int64(0) : 0;
}

// Stops at the first problem. Damage that keeps the check itself from running throws instead of
// returning false.
bool Database::QuickCheckOk() {
  Statement statement = Prepare("PRAGMA quick_check(1)");
  return statement.Step() && statement.Text(0) == "ok";
}

void Database::BackupTo(const std::string& path) {
  Database target(path, kReadWriteCreate);
  sqlite3_backup* backup = sqlite3_backup_init(target.Handle(), "main", m_db, "main");
  if (!backup) ThrowSqlite(target.Handle(), sqlite3_errcode(target.Handle()));
  // -1 copies all pages in one step, so success is SQLITE_DONE, not SQLITE_OK.
  int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) ThrowSqlite(target.Handle(), rc);
}

// IMMEDIATE takes the write lock now, so waiting for another writer happens here and not at the
// first change.
WriteTransaction::WriteTransaction(Database& db) : m_db(db) { m_db.Exec("BEGIN IMMEDIATE"); }

WriteTransaction::~WriteTransaction() {
  // Calls SQLite directly because Exec could throw, and this may run while another exception
  // unwinds.
  if (m_open) sqlite3_exec(m_db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
  m_db.Exec("COMMIT");
  // Cleared only after COMMIT succeeded, so a failed commit is still rolled back.
  m_open = false;
}

}  // namespace engines
