// Connections to one database file for reading, one per thread that needs
// one at the moment: a lease takes an idle connection or opens a new one
// and gives it back when it ends, so readers never queue for a connection.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engines/sqlite_db.h"
#include "kelcore.h"

namespace repos {

class ConnectionPool {
 public:
  explicit ConnectionPool(std::string path);
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<engines::Database> db) : m_pool(pool), m_db(std::move(db)) {}
    ~Lease() { m_pool.GiveBack(std::move(m_db)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    engines::Database& operator*() const { return *m_db; }
    engines::Database* operator->() const { return m_db.get(); }

   private:
    ConnectionPool& m_pool;
    std::unique_ptr<engines::Database> m_db;
  };

  Lease Take();
  // Idle connections are closed; leased ones close when given back.
  void Close();

 private:
  void GiveBack(std::unique_ptr<engines::Database> db) noexcept;

  std::string m_path;
  KEL_Mutex* m_lock;
  std::vector<std::unique_ptr<engines::Database>> m_idle;
  bool m_closed = false;
};

}  // namespace repos
