// The network node "@kel/tovemo/node;1". Its settings are kept under one
// monitor and copied into every request, so they may change at any time.
// Threads: one per sign-in session, one for the account requests, and the
// local connection's; all are joined at Shutdown and at the last release.
#pragma once

#include <memory>
#include <string>

#include "listener_list.h"
#include "local_connection.h"
#include "monitor.h"
#include "net/node.h"
#include "operation_worker.h"
#include "sign_in_session.h"
#include "socket_io.h"
#include "unknown_object.h"

namespace net {

class Node final : public INode, private SessionReporter {
  NET_UNKNOWN_REFCOUNT

 public:
  Node();
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    return QueryOne<INode>(this, IID_INode, iid, out);
  }

  qvresult STDMETHODCALLTYPE GetUsername(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetUsername(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetPassword(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetPassword(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetLocalAddress(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetLocalAddress(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetLocalPort(uint16* port) override;
  qvresult STDMETHODCALLTYPE SetLocalPort(uint16 port) override;
  qvresult STDMETHODCALLTYPE GetRemoteAddress(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetRemoteAddress(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetRemotePort(uint16* port) override;
  qvresult STDMETHODCALLTYPE SetRemotePort(uint16 port) override;
  qvresult STDMETHODCALLTYPE GetLocalConnectionAddress(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetLocalConnectionAddress(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetLocalConnectionPort(uint16* port) override;
  qvresult STDMETHODCALLTYPE SetLocalConnectionPort(uint16 port) override;
  qvresult STDMETHODCALLTYPE Startup(repos::IRepository* repository) override;
  qvresult STDMETHODCALLTYPE Shutdown() override;
  qvresult STDMETHODCALLTYPE GetLocalConnectionHost(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE AddListener(INodeListener* listener) override;
  qvresult STDMETHODCALLTYPE RemoveListener(INodeListener* listener) override;
  qvresult STDMETHODCALLTYPE SignUp(INodeAccountInfo* account) override;
  qvresult STDMETHODCALLTYPE CheckAccount(INodeAccountCheckInfo* account) override;
  qvresult STDMETHODCALLTYPE ChangePassword(const qvStringContainer* user, const qvStringContainer* oldPassword,
                                            const qvStringContainer* newPassword) override;
  qvresult STDMETHODCALLTYPE ValidateSignIn() override;
  qvresult STDMETHODCALLTYPE SignIn() override;
  qvresult STDMETHODCALLTYPE CancelSignIn() override;
  qvresult STDMETHODCALLTYPE SignOut() override;

 private:
  ~Node();

  void ReportOnline(int32 level) override;
  void ReportOffline(int32 code) override;

  qvresult GetText(const std::string& field, qvStringContainer* value);
  qvresult SetTextField(std::string& field, const qvStringContainer* value, bool secret = false);
  qvresult GetPort(const uint16& field, uint16* port);
  qvresult SetPort(uint16& field, uint16 port);
  // Queues one request; `report` is called with its status unless the node
  // shuts down first. Throws when the node is shut down or not configured.
  using Report = qvresult (STDMETHODCALLTYPE INodeListener::*)(int32);
  void Request(std::string line, Report report);
  // The running session, or null; a finished one is joined and dropped.
  SignInSession* LiveSession();
  void StopEverything();

  WinsockScope m_winsock;
  Monitor m_lock;
  std::string m_username, m_password, m_localAddress, m_remoteAddress, m_localConnectionAddress;
  uint16 m_localPort = 0, m_remotePort = 0, m_localConnectionPort = 0;
  bool m_shutDown = false;
  ListenerList m_listeners;
  OperationWorker m_worker;
  std::unique_ptr<SignInSession> m_session;
  std::unique_ptr<LocalConnection> m_localConnection;
};

}  // namespace net
