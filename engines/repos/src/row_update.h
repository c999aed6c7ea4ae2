// An UPDATE of the columns of one row that a commit changed, and nothing
// else, so commits of other fields made meanwhile through other objects
// are kept. The revision counts up; a row that is gone throws
// REPOS_E_NOT_FOUND.
#pragma once

#include <string>
#include <vector>

#include "engines/sqlite_db.h"

namespace repos {

class RowUpdate {
 public:
  RowUpdate(const char* table, int64 id) : m_table(table), m_id(id) {}
  RowUpdate& Set(const char* column, int64 value);
  RowUpdate& Set(const char* column, const std::string& value);
  RowUpdate& SetBlob(const char* column, const std::vector<unsigned char>& value);  // empty: NULL
  void Run(engines::Database& db) const;

 private:
  struct Value {
    const char* m_column;
    int m_kind;  // 0 integer, 1 text, 2 blob
    int64 m_integer;
    std::string m_text;
    std::vector<unsigned char> m_blob;
  };
  const char* m_table;
  int64 m_id;
  std::vector<Value> m_values;
};

}  // namespace repos
