/*
 * Keeps idle database connections for reuse under one mutex. Take hands out a lease, whose
 * destructor returns the connection through GiveBack, and after Close no new lease is given.
 */
#include "connection_pool.h"

#include "kelhelpers/boundary.h"
#include "kelhelpers/guards.h"

namespace repos {
namespace {

// More idle connections than this are closed when given back.
constexpr size_t kMaxIdle = 16;

}  // namespace

ConnectionPool::ConnectionPool(std::string path) : m_path(std::move(path)), m_lock(KEL_MutexCreate()) {
  if (!m_lock) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
}

// All leases must have ended by now, since each refers back to this pool.
ConnectionPool::~ConnectionPool() {
  m_idle.clear();
  KEL::DestroyKelMutex(m_lock);
}

ConnectionPool::Lease ConnectionPool::Take() {
  {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    if (m_closed) KEL::ThrowComError(REPOS_E_NOT_OPEN);
    if (!m_idle.empty()) {
      std::unique_ptr<engines::Database> db = std::move(m_idle.back());
      m_idle.pop_back();
      return Lease(*this, std::move(db));
    }
  }
  // Opened outside the lock, so a slow open does not hold up other threads.
  return Lease(*this, std::make_unique<engines::Database>(m_path, engines::Database::kReadWrite));
}

void ConnectionPool::GiveBack(std::unique_ptr<engines::Database> db) noexcept {
  if (!db) return;
  try {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    if (!m_closed && m_idle.size() < kMaxIdle) {
      m_idle.push_back(std::move(db));
      return;
    }
  } catch (...) {
    KEL::ReportException("repos", "giving a connection back to the pool");
  }
}

void ConnectionPool::Close() {
  // Declared outside the locked block, so the connections are closed after the lock is released.
  std::vector<std::unique_ptr<engines::Database>> idle;
  {
    KEL::MutexGuard guard(m_lock);
    guard.Lock();
    m_closed = true;
    idle.swap(m_idle);
  }
}

}  // namespace repos
