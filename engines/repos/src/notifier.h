// The repository's notifier thread: committed changes are queued in commit
// order and handed, one call at a time, to every listener that was added
// before the change was committed. Listeners
// hold no reference: RemoveListener waits until a call to that listener in
// flight has returned (unless it comes from that call), dispatching messages
// sent to the waiting thread meanwhile, and no call follows.
#pragma once

#include <windows.h>

#include <deque>
#include <vector>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/ref_count.h"
#include "repos/repository.h"

namespace repos {

class Notifier final : public qvIRunnable {
  KEL_COMPONENT_REFCOUNT(Notifier)

 public:
  // Starts the thread (thrown on failure).
  static kelcore::InterfacePtr<Notifier> Start();

  // Delivers what is queued, then ends the thread and waits for it.
  void Stop();
  void Enqueue(IRepositoryDelta* delta);
  // Adding a listener twice keeps one entry.
  void Add(IRepositoryListener* listener);
  void Remove(IRepositoryListener* listener);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD Run() override;

 private:
  Notifier();
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  struct Entry {
    IRepositoryListener* m_listener;
    uint64 m_serial;
  };

  KEL_Monitor* m_monitor;
  HANDLE m_ended;
  HANDLE m_callDone;  // set when a call to a listener has returned
  kelcore::InterfacePtr<qvIThread> m_thread;
  struct Queued {
    kelcore::InterfacePtr<IRepositoryDelta> m_delta;
    uint64 m_listenersBefore;  // listeners added from this serial on came later
  };

  std::deque<Queued> m_queue;
  std::vector<Entry> m_listeners;
  uint64 m_nextSerial = 1;
  IRepositoryListener* m_inFlight = nullptr;
  DWORD m_threadId = 0;
  bool m_stopping = false;
};

}  // namespace repos
