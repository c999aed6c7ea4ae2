/*
 * Opens and closes the two database files and carries commits to them. A commit is either held by
 * the transaction of its thread or goes through Apply, which writes it under the write lock,
 * queues its report and then runs its follow-up step. The state lock is not held while a commit is
 * written or an operation is waited for. Close ends operations first, then refuses new commits,
 * stops the notifier and closes the files last.
 */
#include "store.h"

#include "deltas.h"
#include "engines/schema.h"
#include "engines/values.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/guards.h"
#include "operation_runner.h"
#include "pumping_wait.h"
#include "transaction.h"

namespace repos {
namespace {

using engines::Database;

KEL_Mutex* NewMutex() {
  KEL_Mutex* lock = KEL_MutexCreate();
  if (!lock) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
  return lock;
}

// The records' database: made when missing, else it must be of this
// schema (the data service decides about any other).
std::unique_ptr<Database> OpenRecords(const std::string& path) {
  // A file that is no database is only looked at read-only: a writable
  // connection would delete its "-wal" companion.
  if (GetFileAttributesW(engines::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    Database probe(path, Database::kReadOnly);
    engines::schema::Version(probe);
  }
  auto db = std::make_unique<Database>(path, Database::kReadWriteCreate);
  int version = engines::schema::Version(*db);
  // Version 0 alone does not prove a new file: one that has tables but no version is not filled in
  // and fails the check below.
  if (version == 0 && db->QueryInt("SELECT count(*) FROM sqlite_master") == 0) {
    engines::schema::Configure(*db);
    engines::schema::Create(*db);
    version = engines::schema::kVersion;
  }
  if (version != engines::schema::kVersion) KEL::ThrowComError(REPOS_E_SCHEMA);
  engines::schema::Configure(*db);
  return db;
}

std::unique_ptr<Database> OpenCache(const std::string& path) {
  auto db = std::make_unique<Database>(path, Database::kReadWriteCreate);
  engines::schema::Configure(*db);
  engines::schema::CreateCache(*db);
  if (engines::schema::Version(*db) != engines::schema::kCacheVersion) KEL::ThrowComError(REPOS_E_DAMAGED);
  return db;
}

}  // namespace

std::shared_ptr<Store> Store::Open(const std::wstring& folder) {
  DWORD attributes = GetFileAttributesW(folder.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so it has to be tested for
  // separately.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    KEL::ThrowComError(KEL_E_FILE_NOT_FOUND);
  const std::wstring base = folder + L"\\";
  std::shared_ptr<Store> store(new Store(folder, engines::Utf8(base + engines::Wide(kDatabaseFileName)),
                                         engines::Utf8(base + engines::Wide(kImageCacheFileName))));
  // Made once the store owns everything, so a failure here closes it again.
  KEL::ServiceByCid(image::kImageServiceCid, store->m_images.Receive());
  KEL::ServiceByCid(image::kImageServiceCid, store->m_codec.Receive());
  KEL::ServiceByCid(image::kImageProcessorCid, store->m_processor.Receive());
  KEL::ServiceByCid(KEL_PATH_SERVICE_CID, store->m_paths.Receive());
  store->m_notifier = Notifier::Start();
  store->m_open = true;
  return store;
}

Store::Store(std::wstring folder, std::string database, std::string cache)
    : m_folder(std::move(folder)),
      m_reads(database),
      m_cacheReads(cache),
      m_writer(OpenRecords(database)),
      m_cacheWriter(OpenCache(cache)),
      m_writeLock(NewMutex()),
      m_cacheLock(NewMutex()),
      m_stateLock(NewMutex()) {}

Store::~Store() {
  Close();
  KEL::DestroyKelMutex(m_writeLock);
  KEL::DestroyKelMutex(m_cacheLock);
  KEL::DestroyKelMutex(m_stateLock);
}

void Store::CheckOpen() const {
  if (!m_open.load()) KEL::ThrowComError(REPOS_E_NOT_OPEN);
}

void Store::Close() {
  // Only the first caller goes on; a later one, such as the destructor after an explicit Close,
  // returns at once.
  if (m_closing.exchange(true)) return;
  // Done while m_open is still true, so running operations can finish their commits.
  ReapOperations(true);
  {
    // No commit is in flight once the write lock is ours.
    KEL::MutexGuard guard(m_writeLock);
    guard.Lock();
    m_open = false;
  }
  // Null when Open failed before the notifier was started.
  if (m_notifier) m_notifier->Stop();
  m_reads.Close();
  m_cacheReads.Close();
  KEL::MutexGuard writes(m_writeLock);
  writes.Lock();
  m_writer.reset();
  KEL::MutexGuard cache(m_cacheLock);
  cache.Lock();
  m_cacheWriter.reset();
}

void Store::WriteCache(const std::function<void(Database&)>& write) {
  KEL::MutexGuard guard(m_cacheLock);
  guard.Lock();
  // Tests the connection, not m_open: Close resets it under this same lock, so it cannot vanish
  // during the write.
  if (!m_cacheWriter) KEL::ThrowComError(REPOS_E_NOT_OPEN);
  engines::WriteTransaction transaction(*m_cacheWriter);
  write(*m_cacheWriter);
  transaction.Commit();
}

void Store::Commit(Change change) {
  CheckOpen();
  {
    KEL::MutexGuard guard(m_stateLock);
    guard.Lock();
    // If thread 7 has a transaction open, its commits are held while those of thread 8 are applied
    // at once. A held change is only queued; a write error shows up when the transaction commits.
    auto open = m_transactions.find(GetCurrentThreadId());
    if (open != m_transactions.end()) {
      open->second->Hold(std::move(change));
      return;
    }
  }
  CommitNow(std::move(change));
}

void Store::CommitNow(Change change) {
  std::vector<Change> changes;
  changes.push_back(std::move(change));
  Apply(changes);
}

void Store::Apply(std::vector<Change>& changes) {
  ChangeSet report;
  {
    KEL::MutexGuard guard(m_writeLock);
    guard.Lock();
    // Checked again under the lock, because Close may have cleared m_open since the caller's own
    // check.
    CheckOpen();
    engines::WriteTransaction transaction(*m_writer);
    for (Change& change : changes) {
      report.Merge(change.m_report);
      // The write gets the report merged so far, its own change included. If the third of three
      // writes throws, none of them is committed, reported or followed up.
      if (change.m_write) change.m_write(*m_writer, report);
    }
    transaction.Commit();
    // Queued while the write lock is held: reports leave in commit order.
    if (!report.Empty()) m_notifier->Enqueue(MakeRepositoryDelta(report).Get());
  }
  for (Change& change : changes) {
    if (!change.m_afterCommit) continue;
    try {
      change.m_afterCommit();
    } catch (...) {
      // The data is already committed, so a failure here is reported instead of thrown, and the
      // steps of later changes still run.
      KEL::ReportExceptionOnce("repos", "a change's step after its commit");
    }
  }
}

// Does not look at open transactions: the write is stored at once even on a thread that is holding
// commits.
void Store::WriteOnly(const std::function<void(Database&)>& write) {
  KEL::MutexGuard guard(m_writeLock);
  guard.Lock();
  CheckOpen();
  engines::WriteTransaction transaction(*m_writer);
  write(*m_writer);
  transaction.Commit();
}

void Store::OpenTransaction(Transaction* transaction) {
  CheckOpen();
  KEL::MutexGuard guard(m_stateLock);
  guard.Lock();
  // emplace leaves an existing entry alone and returns false, so a second transaction on the
  // thread cannot replace the first. The map does not own the pointer.
  if (!m_transactions.emplace(transaction->Thread(), transaction).second) KEL::ThrowComError(REPOS_E_IN_TRANSACTION);
}

void Store::CloseTransaction(Transaction* transaction) {
  // The destructor of Transaction calls this, so a failure is reported and not thrown.
  try {
    KEL::MutexGuard guard(m_stateLock);
    guard.Lock();
    auto found = m_transactions.find(transaction->Thread());
    if (found != m_transactions.end() && found->second == transaction) m_transactions.erase(found);
  } catch (...) {
    KEL::ReportException("repos", "closing a transaction");
  }
}

void Store::StartOperation(IRepositoryOperation* operation, IProgressMonitor* monitor,
                           IOperationListener* listener) {
  if (!operation) KEL::ThrowComError(KEL_E_POINTER);
  CheckOpen();
  // During Close m_open stays true until the operations have been waited for, so m_closing has to
  // be checked as well.
  if (Closing()) KEL::ThrowComError(REPOS_E_NOT_OPEN);
  ReapOperations(false);
  auto state = std::make_shared<OperationState>();
  kelcore::InterfacePtr<qvIThread> thread = RunOperationThread(*this, operation, monitor, listener, state);
  KEL::MutexGuard guard(m_stateLock);
  guard.Lock();
  m_workers.push_back({std::move(thread), state});
}

void Store::ReapOperations(bool all) {
  std::vector<Worker> finished;
  {
    KEL::MutexGuard guard(m_stateLock);
    guard.Lock();
    for (auto it = m_workers.begin(); it != m_workers.end();) {
      if (all || WaitForSingleObject(it->m_state->m_done, 0) == WAIT_OBJECT_0) {
        finished.push_back(std::move(*it));
        it = m_workers.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Waited for outside the state lock, because an operation that commits needs that lock to
  // finish.
  for (Worker& worker : finished) {
    // An operation whose own thread closes the store is not waited for.
    if (worker.m_state->m_threadId.load() == GetCurrentThreadId()) continue;
    WaitPumping(worker.m_state->m_done);
    worker.m_thread->Join();
  }
}

}  // namespace repos
