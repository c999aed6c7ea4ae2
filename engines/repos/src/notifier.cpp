/*
 * Hands repository changes to listeners on a thread of its own. Enqueue puts a delta in the queue
 * and wakes Run, which takes deltas from the front and calls the matching listeners one by one.
 * The monitor guards the queue, the listeners and the call in flight, but is released during each
 * call, so a listener may add or remove listeners from within it. Serial numbers, not positions,
 * decide who gets a delta.
 */
#include "notifier.h"

#include <algorithm>

#include "kelhelpers/boundary.h"
#include "kelhelpers/guards.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/threads.h"
#include "pumping_wait.h"

namespace repos {

kelcore::InterfacePtr<Notifier> Notifier::Start() {
  kelcore::InterfacePtr<Notifier> notifier(new Notifier);
  notifier->m_thread = kelcore::InterfacePtr<qvIThread>::Adopt(KEL::StartJoinableThread(notifier.Get()));
  return notifier;
}

Notifier::Notifier()
    : m_monitor(KEL_MonitorCreate()),
      m_ended(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_callDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  // The destructor does not run when a constructor throws, so whatever was created has to be
  // released here.
  if (!m_monitor || !m_ended || !m_callDone) {
    if (m_monitor) KEL_MonitorDestroy(m_monitor);
    if (m_ended) CloseHandle(m_ended);
    if (m_callDone) CloseHandle(m_callDone);
    KEL::ThrowComError(KEL_E_OUTOFMEMORY);
  }
}

Notifier::~Notifier() {
  KEL::DestroyKelMonitor(m_monitor);
  CloseHandle(m_ended);
  CloseHandle(m_callDone);
}

qvresult Notifier::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIRunnable>(this)});
}

void Notifier::Stop() {
  {
    KEL::MonitorGuard guard(m_monitor);
    guard.Enter();
    // A second Stop finds no thread and returns.
    if (!m_thread) return;
    m_stopping = true;
    guard.NotifyAll();
  }
  // On the notifier's own thread, waiting for its end would never finish, so there Stop just sets
  // the flag and drops the thread object.
  if (GetCurrentThreadId() != m_threadId) {
    WaitPumping(m_ended);
    m_thread->Join();
  }
  m_thread.Reset();
}

void Notifier::Enqueue(IRepositoryDelta* delta) {
  KEL::MonitorGuard guard(m_monitor);
  guard.Enter();
  // The next free serial marks the border: listeners added later get this number or a higher one
  // and do not see the delta.
  m_queue.push_back({kelcore::InterfacePtr<IRepositoryDelta>(delta), m_nextSerial});
  guard.NotifyAll();
}

void Notifier::Add(IRepositoryListener* listener) {
  if (!listener) KEL::ThrowComError(KEL_E_POINTER);
  KEL::MonitorGuard guard(m_monitor);
  guard.Enter();
  for (const Entry& e : m_listeners)
    if (e.m_listener == listener) return;
  m_listeners.push_back({listener, m_nextSerial++});
}

void Notifier::Remove(IRepositoryListener* listener) {
  if (!listener) KEL::ThrowComError(KEL_E_POINTER);
  KEL::MonitorGuard guard(m_monitor);
  guard.Enter();
  m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                   [&](const Entry& e) { return e.m_listener == listener; }),
                    m_listeners.end());
  // From the listener's own call the call in flight is the caller's.
  if (GetCurrentThreadId() == m_threadId) return;
  while (m_inFlight == listener) {
    // Reset while the call cannot end (its end needs the monitor), so its
    // signal is not missed.
    ResetEvent(m_callDone);
    // The monitor must be free during the wait, as the notifier thread needs it to clear
    // m_inFlight.
    guard.Exit();
    WaitPumping(m_callDone);
    guard.Enter();
  }
}

qvresult Notifier::Run() {
  KEL::GuardedThreadMain("repos", "the change notifier's thread", [&] {
    KEL::MonitorGuard guard(m_monitor);
    guard.Enter();
    m_threadId = GetCurrentThreadId();
    for (;;) {
      while (m_queue.empty() && !m_stopping) guard.Wait();
      // Stopping ends the loop once the queue is empty, so deltas queued before are still
      // delivered.
      if (m_queue.empty()) break;
      kelcore::InterfacePtr<IRepositoryDelta> delta = std::move(m_queue.front().m_delta);
      const uint64 last = m_queue.front().m_listenersBefore;
      m_queue.pop_front();
      uint64 done = 0;
      for (;;) {
        // The list may change while a call runs, so the search starts afresh by serial instead of
        // keeping an iterator. With listeners 1, 2 and 3 and a border of 4, removing 2 and adding
        // 4 during the first call leaves 3 as the next and last.
        auto next = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [&](const Entry& e) { return e.m_serial > done && e.m_serial < last; });
        if (next == m_listeners.end()) break;
        IRepositoryListener* listener = next->m_listener;
        done = next->m_serial;
        m_inFlight = listener;
        guard.Exit();
        try {
          listener->OnRepositoryChange(delta.Get());
        } catch (...) {
          KEL::ReportExceptionOnce("repos", "a listener's change call");
        }
        guard.Enter();
        m_inFlight = nullptr;
        SetEvent(m_callDone);
      }
    }
    guard.Exit();
  });
  SetEvent(m_ended);
  return KEL_OK;
}

}  // namespace repos
