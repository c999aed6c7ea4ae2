// A node of the tests' own, registered under the node's contract ID in
// place of net.dll's: it records every call with its arguments, answers
// what a test tells it to, never reports by itself, and lets a test report
// as the node does (from any thread). The account records still come from
// net.dll.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kel/interface_ptr.h"
#include "net/node.h"
#include "repos/repository.h"

class FakeNode final : public net::INode {
 public:
  // The node made last, not referenced; null before the first.
  static FakeNode* Last();
  // What the next node's AddListener answers, and whether its factory
  // hands out nothing at all.
  static qvresult s_addListenerResult;
  static bool s_createNull;

  // The calls in order, by name ("SignIn", "SignOut", ...).
  std::vector<std::string> Calls();
  int Count(const std::string& name);
  // What a call answers from now on (KEL_OK by default).
  void Answer(const std::string& name, qvresult result);

  // Reports as the node does; on a thread of its own when `elsewhere`.
  void ReportOnline(int32 level, bool elsewhere = true);
  void ReportOffline(int32 code, bool elsewhere = true);
  void ReportStatus(qvresult (__stdcall net::INodeListener::*report)(int32), int32 code, bool elsewhere = true);

  net::INodeListener* Listener() const { return m_listener; }
  repos::IRepository* StartedWith() const { return m_startedWith.Get(); }
  // The fields of the last sign-up, account check and password change.
  std::vector<std::string> m_signUp;
  std::string m_checked;
  std::vector<std::string> m_passwordChange;
  uint32 References() const { return m_refs; }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override { return InterlockedIncrement(&m_refs); }
  KEL_METHOD_(uint32) Release() override;

  KEL_METHOD GetUsername(qvStringContainer* value) override { return GetText("GetUsername", m_username, value); }
  KEL_METHOD SetUsername(const qvStringContainer* value) override { return SetText("SetUsername", m_username, value); }
  KEL_METHOD GetPassword(qvStringContainer* value) override { return GetText("GetPassword", m_password, value); }
  KEL_METHOD SetPassword(const qvStringContainer* value) override { return SetText("SetPassword", m_password, value); }
  KEL_METHOD GetLocalAddress(qvStringContainer* value) override {
    return GetText("GetLocalAddress", m_localAddress, value);
  }
  KEL_METHOD SetLocalAddress(const qvStringContainer* value) override {
    return SetText("SetLocalAddress", m_localAddress, value);
  }
  KEL_METHOD GetLocalPort(uint16* port) override { return GetPort("GetLocalPort", m_localPort, port); }
  KEL_METHOD SetLocalPort(uint16 port) override { return SetPort("SetLocalPort", m_localPort, port); }
  KEL_METHOD GetRemoteAddress(qvStringContainer* value) override {
    return GetText("GetRemoteAddress", m_remoteAddress, value);
  }
  KEL_METHOD SetRemoteAddress(const qvStringContainer* value) override {
    return SetText("SetRemoteAddress", m_remoteAddress, value);
  }
  KEL_METHOD GetRemotePort(uint16* port) override { return GetPort("GetRemotePort", m_remotePort, port); }
  KEL_METHOD SetRemotePort(uint16 port) override { return SetPort("SetRemotePort", m_remotePort, port); }
  KEL_METHOD GetLocalConnectionAddress(qvStringContainer* value) override {
    return GetText("GetLocalConnectionAddress", m_connectionAddress, value);
  }
  KEL_METHOD SetLocalConnectionAddress(const qvStringContainer* value) override {
    return SetText("SetLocalConnectionAddress", m_connectionAddress, value);
  }
  KEL_METHOD GetLocalConnectionPort(uint16* port) override {
    return GetPort("GetLocalConnectionPort", m_connectionPort, port);
  }
  KEL_METHOD SetLocalConnectionPort(uint16 port) override {
    return SetPort("SetLocalConnectionPort", m_connectionPort, port);
  }
  KEL_METHOD Startup(repos::IRepository* repository) override;
  KEL_METHOD Shutdown() override { return Call("Shutdown"); }
  KEL_METHOD GetLocalConnectionHost(qvStringContainer* value) override;
  KEL_METHOD AddListener(net::INodeListener* listener) override;
  KEL_METHOD RemoveListener(net::INodeListener* listener) override;
  KEL_METHOD SignUp(net::INodeAccountInfo* account) override;
  KEL_METHOD CheckAccount(net::INodeAccountCheckInfo* account) override;
  KEL_METHOD ChangePassword(const qvStringContainer* user, const qvStringContainer* oldPassword,
                            const qvStringContainer* newPassword) override;
  KEL_METHOD ValidateSignIn() override { return Call("ValidateSignIn"); }
  KEL_METHOD SignIn() override { return Call("SignIn"); }
  KEL_METHOD CancelSignIn() override { return Call("CancelSignIn"); }
  KEL_METHOD SignOut() override { return Call("SignOut"); }

  FakeNode();

 private:
  ~FakeNode();
  qvresult Call(const std::string& name);
  qvresult GetText(const char* name, const std::string& field, qvStringContainer* value);
  qvresult SetText(const char* name, std::string& field, const qvStringContainer* value);
  qvresult GetPort(const char* name, uint16 field, uint16* port);
  qvresult SetPort(const char* name, uint16& field, uint16 port);
  void Report(const std::function<void(net::INodeListener*)>& report, bool elsewhere);

  LONG m_refs = 0;
  std::mutex m_lock;
  std::vector<std::string> m_calls;
  std::map<std::string, qvresult> m_answers;
  net::INodeListener* m_listener = nullptr;
  kelcore::InterfacePtr<repos::IRepository> m_startedWith;
  std::string m_username, m_password, m_localAddress, m_remoteAddress, m_connectionAddress;
  uint16 m_localPort = 0, m_remotePort = 0, m_connectionPort = 0;
};

// Puts the fake in the node's place (net.dll is registered first, for the
// account records).
void RegisterFakeNode();

// A text of a framework string container.
std::string TextOf(const qvStringContainer* text);
