// A thin owning layer over SQLite: a connection, prepared statements and a
// write transaction. Every failure is thrown as engines::DatabaseError, whose
// code is REPOS_E_DAMAGED for a damaged or foreign file, REPOS_E_SCHEMA when
// the caller says so, else REPOS_E_DATABASE. A connection is used by one
// thread at a time.
#pragma once

#include <string>
#include <vector>

#include "kelhelpers/errors.h"
#include "repos/constants.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engines {

class DatabaseError : public KEL::ComError {
 public:
  DatabaseError(qvresult code, int sqliteCode, std::string message)
      : KEL::ComError(code), m_sqliteCode(sqliteCode), m_message(std::move(message)) {}
  int SqliteCode() const { return m_sqliteCode; }
  const std::string& Message() const { return m_message; }

 private:
  int m_sqliteCode;
  std::string m_message;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1.
  Statement& Bind(int index, int64 value);
  Statement& Bind(int index, int32 value) { return Bind(index, static_cast<int64>(value)); }
  Statement& Bind(int index, uint32 value) { return Bind(index, static_cast<int64>(value)); }
  Statement& Bind(int index, const std::string& text);
  Statement& BindBlob(int index, const void* data, size_t size);  // null data binds NULL
  Statement& BindNull(int index);

  // A row is ready (true) or the statement is done (false).
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  void Reset();

  // Columns count from 0.
  int64 Int64(int column) const;
  int32 Int32(int column) const { return static_cast<int32>(Int64(column)); }
  std::string Text(int column) const;
  bool IsNull(int column) const;
  std::vector<unsigned char> Blob(int column) const;

 private:
  [[noreturn]] void Fail(int rc) const;
  sqlite3* m_db;
  sqlite3_stmt* m_stmt = nullptr;
};

class Database {
 public:
  enum Mode { kReadWrite, kReadWriteCreate, kReadOnly };
  // Opens `path` (UTF-8) with a 10 s busy wait and extended result codes.
  Database(const std::string& path, Mode mode);
  ~Database();
  Database(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* Handle() const { return m_db; }
  void Exec(const char* sql);
  Statement Prepare(const char* sql) { return Statement(m_db, sql); }
  int64 LastInsertId() const;
  // Rows changed by the last statement.
  int Changes() const;
  // The first column of the first row as an integer (0 without a row).
  int64 QueryInt(const char* sql);
  // PRAGMA quick_check answers "ok".
  bool QuickCheckOk();
  // Copies the whole database into a new file at `path` (SQLite's backup).
  void BackupTo(const std::string& path);

 private:
  sqlite3* m_db = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when not committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(Database& db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void Commit();

 private:
  Database& m_db;
  bool m_open = true;
};

// The result code for a failed SQLite call.
qvresult ResultForSqlite(int rc);
[[noreturn]] void ThrowSqlite(sqlite3* db, int rc);

}  // namespace engines
