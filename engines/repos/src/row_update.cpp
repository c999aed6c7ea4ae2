/*
 * Gathers column values in a list that Run walks twice in the same order, first to write the
 * placeholders and then to bind them.
 */
#include "row_update.h"

#include "repos/constants.h"

namespace repos {

RowUpdate& RowUpdate::Set(const char* column, int64 value) {
  m_values.push_back({column, 0, value, {}, {}});
  return *this;
}

RowUpdate& RowUpdate::Set(const char* column, const std::string& value) {
  m_values.push_back({column, 1, 0, value, {}});
  return *this;
}

RowUpdate& RowUpdate::SetBlob(const char* column, const std::vector<unsigned char>& value) {
  m_values.push_back({column, 2, 0, {}, value});
  return *this;
}

void RowUpdate::Run(engines::Database& db) const {
  std::string sql = std::string("UPDATE ") + m_table + " SET ";
  // Each entry can end in a comma because the revision follows: columns a and b give "SET a = ?, b
  // = ?, revision = revision + 1", with the id as parameter 3.
  for (const Value& v : m_values) sql += std::string(v.m_column) + " = ?, ";
  sql += "revision = revision + 1 WHERE id = ?";
  engines::Statement update = db.Prepare(sql.c_str());
  int index = 1;
  for (const Value& v : m_values) {
    if (v.m_kind == 0) update.Bind(index, v.m_integer);
    if (v.m_kind == 1) update.Bind(index, v.m_text);
    if (v.m_kind == 2) update.BindBlob(index, v.m_blob.empty() ? nullptr : v.m_blob.data(), v.m_blob.size());
    ++index;
  }
  update.Bind(index, m_id).Run();
  if (db.Changes() == 0) KEL::ThrowComError(REPOS_E_NOT_FOUND);
}

}  // namespace repos
