// The open repository: its two database files (records, image cache), the
// write lock that orders commits, the transactions open per thread, the
// notifier, the running operations and the services of other modules it
// uses. Every resource object holds it; once closed, their calls fail with
// REPOS_E_NOT_OPEN.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "changes.h"
#include "connection_pool.h"
#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "notifier.h"
#include "repos/repository.h"

namespace repos {

class Transaction;
struct OperationState;

class Store {
 public:
  // Opens the files in `folder`, creating missing ones (thrown failures).
  static std::shared_ptr<Store> Open(const std::wstring& folder);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  void CheckOpen() const;
  bool Closing() const { return m_closing.load(); }
  // Asks running operations to stop and waits for them, delivers queued
  // changes, closes the files.
  void Close();

  ConnectionPool::Lease Read() { return m_reads.Take(); }
  ConnectionPool::Lease ReadCache() { return m_cacheReads.Take(); }
  // Writes to the image cache, one at a time.
  void WriteCache(const std::function<void(engines::Database&)>& write);

  // A commit: held by the calling thread's open transaction, else applied.
  void Commit(Change change);
  // Applied at once, whatever transaction is open.
  void CommitNow(Change change);
  // All in one database transaction, reported as one change.
  void Apply(std::vector<Change>& changes);
  // A write that reports nothing (properties).
  void WriteOnly(const std::function<void(engines::Database&)>& write);

  void OpenTransaction(Transaction* transaction);
  void CloseTransaction(Transaction* transaction);

  Notifier& Listeners() { return *m_notifier.Get(); }

  // Runs the operation on a worker of its own (see IRepository::RunOperation).
  void StartOperation(IRepositoryOperation* operation, IProgressMonitor* monitor, IOperationListener* listener);

  image::IImageService* Images() const { return m_images.Get(); }
  image::IImageCodec* Codec() const { return m_codec.Get(); }
  image::IImageProcessor* Processor() const { return m_processor.Get(); }
  IPathService* Paths() const { return m_paths.Get(); }
  const std::wstring& Folder() const { return m_folder; }

 private:
  Store(std::wstring folder, std::string database, std::string cache);
  void ReapOperations(bool all);

  struct Worker {
    kelcore::InterfacePtr<qvIThread> m_thread;
    std::shared_ptr<OperationState> m_state;
  };

  std::wstring m_folder;
  ConnectionPool m_reads;
  ConnectionPool m_cacheReads;
  std::unique_ptr<engines::Database> m_writer;
  std::unique_ptr<engines::Database> m_cacheWriter;
  KEL_Mutex* m_writeLock;
  KEL_Mutex* m_cacheLock;
  KEL_Mutex* m_stateLock;  // transactions and workers
  std::map<DWORD, Transaction*> m_transactions;
  std::vector<Worker> m_workers;
  kelcore::InterfacePtr<Notifier> m_notifier;
  kelcore::InterfacePtr<image::IImageService> m_images;
  kelcore::InterfacePtr<image::IImageCodec> m_codec;
  kelcore::InterfacePtr<image::IImageProcessor> m_processor;
  kelcore::InterfacePtr<IPathService> m_paths;
  std::atomic<bool> m_open{false};
  std::atomic<bool> m_closing{false};
};

}  // namespace repos
