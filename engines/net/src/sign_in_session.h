// One sign-in, from the connection to its end, on a framework thread of its
// own: SIGNIN, then the kept session with its pings, and after a lost link
// up to three RESUME attempts. It reports OnOnline for every link level and
// exactly one OnOffline at the end (none after Stop).
//
// While it runs it also answers on the node's own port, so the service can
// tell a reachable node (high link) from one behind a wall (low link), and,
// given the repository, the service's requests for the personal page (see
// shared_relay.h).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "framework_thread.h"
#include "kel/interface_ptr.h"
#include "line_protocol.h"
#include "repos/repository.h"
#include "shared_relay.h"
#include "socket_io.h"

namespace net {

struct SessionSettings {
  std::string remoteAddress;
  uint16 remotePort = 0;
  std::string user;
  std::string password;
  std::string localAddress;
  uint16 localPort = 0;
  kelcore::InterfacePtr<repos::IRepository> repository;  // null: no personal page
  std::shared_ptr<CategoryUnlocks> unlocks;          // the node's, for the personal page
};

class SessionReporter {
 public:
  virtual void ReportOnline(int32 level) = 0;
  virtual void ReportOffline(int32 code) = 0;

 protected:
  ~SessionReporter() = default;
};

class SignInSession {
 public:
  // Starts the thread; a failed start is thrown. `reporter` outlives the session.
  SignInSession(SessionSettings settings, SessionReporter& reporter);
  ~SignInSession();
  SignInSession(const SignInSession&) = delete;
  SignInSession& operator=(const SignInSession&) = delete;

  // The session ends soon with OnOffline(kSignInCancel), or with
  // OnOffline(0) after a sign-out; Stop ends it without a report.
  void Cancel();
  void SignOut();
  void Stop();
  bool Finished() const { return m_thread->Finished(); }
  // True on the session's own thread (where its reports are made).
  bool OnItsThread() const { return m_thread->IsCurrent(); }
  void Join() { m_thread->Join(); }

 private:
  enum class LinkEnd { kEnded, kLost };

  void Run();
  int32 Attempt();
  // Waits for one line from the service, answering probes on the node's port.
  Wait Await(Socket& link, LineReader& reader, uint32 timeoutMs, const std::atomic<bool>& stop, Message& message);
  bool Online(const Message& reply, int32& endCode);
  // The end code of a session whose service sent a line that is malformed
  // or over kMaxLine bytes; said in the log.
  int32 Garbled();
  LinkEnd RunLink(Socket& link, LineReader& reader, int32& endCode);
  void Leave(Socket& link, LineReader& reader);
  bool Pause(uint32 milliseconds);
  Wait SendOwn(Socket& link, const std::string& line);

  SessionSettings m_settings;
  SessionReporter& m_reporter;
  Socket m_peer;
  std::string m_session;
  uint32 m_pingMs = 30000;
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_signOut{false};
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_interrupt{false};  // any of the three: wakes every wait
  std::unique_ptr<SharedRelay> m_relay;
  std::unique_ptr<FrameworkThread> m_thread;
};

}  // namespace net
