// The network node "@kel/tovemo/node;1". Its settings are kept under one
// monitor and copied into every request, so they may change at any time.
// Threads: one per sign-in session, one for the account requests, and the
// local connection's; all are joined at Shutdown and at the last release.
#pragma once

#include <memory>
#include <string>

#include "kelhelpers/interfaces.h"
#include "kelhelpers/ref_count.h"
#include "listener_list.h"
#include "local_connection.h"
#include "monitor.h"
#include "net/node.h"
#include "operation_worker.h"
#include "sign_in_session.h"
#include "socket_io.h"

namespace net {

class Node final : public INode, private SessionReporter {
  KEL_COMPONENT_REFCOUNT(Node)

 public:
  Node();
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<INode>(this)});
  }

  KEL_METHOD GetUsername(qvStringContainer* value) override;
  KEL_METHOD SetUsername(const qvStringContainer* value) override;
  KEL_METHOD GetPassword(qvStringContainer* value) override;
  KEL_METHOD SetPassword(const qvStringContainer* value) override;
  KEL_METHOD GetLocalAddress(qvStringContainer* value) override;
  KEL_METHOD SetLocalAddress(const qvStringContainer* value) override;
  KEL_METHOD GetLocalPort(uint16* port) override;
  KEL_METHOD SetLocalPort(uint16 port) override;
  KEL_METHOD GetRemoteAddress(qvStringContainer* value) override;
  KEL_METHOD SetRemoteAddress(const qvStringContainer* value) override;
  KEL_METHOD GetRemotePort(uint16* port) override;
  KEL_METHOD SetRemotePort(uint16 port) override;
  KEL_METHOD GetLocalConnectionAddress(qvStringContainer* value) override;
  KEL_METHOD SetLocalConnectionAddress(const qvStringContainer* value) override;
  KEL_METHOD GetLocalConnectionPort(uint16* port) override;
  KEL_METHOD SetLocalConnectionPort(uint16 port) override;
  KEL_METHOD Startup(repos::IRepository* repository) override;
  KEL_METHOD Shutdown() override;
  KEL_METHOD GetLocalConnectionHost(qvStringContainer* value) override;
  KEL_METHOD AddListener(INodeListener* listener) override;
  KEL_METHOD RemoveListener(INodeListener* listener) override;
  KEL_METHOD SignUp(INodeAccountInfo* account) override;
  KEL_METHOD CheckAccount(INodeAccountCheckInfo* account) override;
  KEL_METHOD ChangePassword(const qvStringContainer* user, const qvStringContainer* oldPassword,
                                            const qvStringContainer* newPassword) override;
  KEL_METHOD ValidateSignIn() override;
  KEL_METHOD SignIn() override;
  KEL_METHOD CancelSignIn() override;
  KEL_METHOD SignOut() override;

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
  using Report = qvresult (__stdcall INodeListener::*)(int32);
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
  // A session whose offline report was made; joined later, off its own thread.
  std::unique_ptr<SignInSession> m_endedSession;
  std::unique_ptr<LocalConnection> m_localConnection;
  kelcore::InterfacePtr<repos::IRepository> m_repository;  // for the personal page
  std::shared_ptr<CategoryUnlocks> m_unlocks;         // the same for every session of the run
};

qvresult __cdecl NodeConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace net
