/*
 * Holds a thread's commits from construction until Commit hands them to the store together;
 * destroyed without Commit, it drops them.
 */
#include "transaction.h"

#include "kelhelpers/interfaces.h"
#include "store.h"

namespace repos {

Transaction::Transaction(std::shared_ptr<Store> store) : m_store(std::move(store)), m_thread(GetCurrentThreadId()) {
  m_store->OpenTransaction(this);
}

Transaction::~Transaction() {
  if (m_open) m_store->CloseTransaction(this);
}

qvresult Transaction::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IRepositoryTransaction>(this)});
}

qvresult Transaction::Commit() {
  try {
    if (!m_open) return KEL_E_UNEXPECTED;
    m_open = false;
    // Unregistered before Apply, so commits this thread makes from here on, even in follow-up
    // steps, are no longer held.
    m_store->CloseTransaction(this);
    std::vector<Change> held = TakeHeld();
    if (!held.empty()) m_store->Apply(held);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

}  // namespace repos
