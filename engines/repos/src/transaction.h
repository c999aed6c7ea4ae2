// A transaction of one thread: commits made on that thread while it is open
// are held here and stored, and reported, together by Commit.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "changes.h"
#include "kelhelpers/ref_count.h"
#include "repos/repository.h"

namespace repos {

class Store;

class Transaction final : public IRepositoryTransaction {
  KEL_COMPONENT_REFCOUNT(Transaction)

 public:
  // Registers itself for the calling thread (REPOS_E_IN_TRANSACTION when
  // the thread has one).
  explicit Transaction(std::shared_ptr<Store> store);

  DWORD Thread() const { return m_thread; }
  // Called by the store, under its lock.
  void Hold(Change change) { m_held.push_back(std::move(change)); }
  std::vector<Change> TakeHeld() { return std::move(m_held); }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD Commit() override;

 private:
  ~Transaction();

  std::shared_ptr<Store> m_store;
  DWORD m_thread;
  bool m_open = true;
  std::vector<Change> m_held;
};

}  // namespace repos
