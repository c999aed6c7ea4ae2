/*
 * Keeps the settings for a remote service and a local image server, and runs sign-in sessions and
 * account requests on copies of them. A call returns a result code at once, while the outcome
 * reaches the listeners later, from a session's thread or the worker's. Sessions report through
 * ReportOnline and ReportOffline; account requests are encoded as one line and queued by Request.
 * m_lock guards the settings, the sessions and the local connection, and is released before
 * listeners are called. Shutdown is final: afterwards no session, request or local connection can
 * be started.
 */
#include "node.h"

#include <utility>

#include "kelhelpers/component_table.h"
#include "exchange.h"
#include "net_log.h"
#include "node_version.h"
#include "text_fields.h"

namespace net {

namespace {

// The fields of an account record, read through its interface.
std::string Field(INodeAccountInfo* account, qvresult (__stdcall INodeAccountInfo::*get)(qvStringContainer*)) {
  qvStringContainer value;
  KEL::CheckResult(KEL_StringAlloc(&value, "", 0, 0));
  qvresult rv = (account->*get)(&value);
  std::string text;
  if (KEL_SUCCEEDED(rv)) text = TextOf(&value);
  // Freed before the getter's result is checked, so a failing getter does not leak the container.
  KEL_StringFree(&value);
  KEL::CheckResult(rv);
  return text;
}

// Throws instead of returning a code; the public methods turn the exception into their result in
// their catch blocks.
void Require(bool condition) {
  if (!condition) KEL::ThrowInvalidArg();
}

}  // namespace

qvresult __cdecl NodeConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<Node>(outer, iid, out);
}

Node::Node() = default;

// After an earlier Shutdown this finds the members already emptied and has nothing left to join.
Node::~Node() { StopEverything(); }

// -- settings

qvresult Node::GetText(const std::string& field, qvStringContainer* value) {
  try {
    // `field` refers to a member, so it must not be read before the lock is held.
    Monitor::Hold hold(m_lock);
    SetText(value, field);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult Node::SetTextField(std::string& field, const qvStringContainer* value, bool secret) {
  try {
    std::string text = TextOf(value);
    Monitor::Hold hold(m_lock);
    // The old value is overwritten before the swap; otherwise it would pass into `text` and be
    // freed still readable.
    if (secret) Wipe(field);
    field.swap(text);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult Node::GetPort(const uint16& field, uint16* port) {
  if (!port) return KEL_E_POINTER;
  Monitor::Hold hold(m_lock);
  *port = field;
  return KEL_OK;
}

// Any value is taken, 0 included. Startup reads 0 as "pick a free port", while SignIn and Request
// refuse a remote port of 0.
qvresult Node::SetPort(uint16& field, uint16 port) {
  Monitor::Hold hold(m_lock);
  field = port;
  return KEL_OK;
}

qvresult Node::GetUsername(qvStringContainer* value) { return GetText(m_username, value); }
qvresult Node::SetUsername(const qvStringContainer* value) { return SetTextField(m_username, value); }
qvresult Node::GetPassword(qvStringContainer* value) { return GetText(m_password, value); }
qvresult Node::SetPassword(const qvStringContainer* value) { return SetTextField(m_password, value, true); }
qvresult Node::GetLocalAddress(qvStringContainer* value) { return GetText(m_localAddress, value); }
qvresult Node::SetLocalAddress(const qvStringContainer* value) { return SetTextField(m_localAddress, value); }
qvresult Node::GetLocalPort(uint16* port) { return GetPort(m_localPort, port); }
qvresult Node::SetLocalPort(uint16 port) { return SetPort(m_localPort, port); }
qvresult Node::GetRemoteAddress(qvStringContainer* value) { return GetText(m_remoteAddress, value); }
qvresult Node::SetRemoteAddress(const qvStringContainer* value) { return SetTextField(m_remoteAddress, value); }
qvresult Node::GetRemotePort(uint16* port) { return GetPort(m_remotePort, port); }
qvresult Node::SetRemotePort(uint16 port) { return SetPort(m_remotePort, port); }
qvresult Node::GetLocalConnectionAddress(qvStringContainer* value) {
  return GetText(m_localConnectionAddress, value);
}
qvresult Node::SetLocalConnectionAddress(const qvStringContainer* value) {
  return SetTextField(m_localConnectionAddress, value);
}
qvresult Node::GetLocalConnectionPort(uint16* port) { return GetPort(m_localConnectionPort, port); }
qvresult Node::SetLocalConnectionPort(uint16 port) { return SetPort(m_localConnectionPort, port); }

// -- the local connection

qvresult Node::Startup(repos::IRepository* repository) {
  try {
    if (!repository) return KEL_E_POINTER;
    Monitor::Hold hold(m_lock);
    // One local connection per node: a second Startup is refused while the first one stands, and
    // so is any after Shutdown.
    if (m_shutDown || m_localConnection) return KEL_E_UNEXPECTED;
    if (!m_unlocks) m_unlocks = std::make_shared<CategoryUnlocks>();
    // The constructor binds and starts serving, or throws. The repository and the settings below
    // are therefore stored only once it has succeeded, and a failed Startup can be tried again.
    m_localConnection.reset(new LocalConnection(repository, m_localConnectionAddress, m_localConnectionPort));
    m_repository = kelcore::InterfacePtr<repos::IRepository>(repository);
    // The settings now show what was really bound: with port 0 set before, GetLocalConnectionPort
    // gives the chosen port from here on.
    m_localConnectionAddress = m_localConnection->Address();
    m_localConnectionPort = m_localConnection->Port();
    NET_LOG(NET_LOG_DEBUG, "net: serving images on %s:%u", m_localConnectionAddress.c_str(), m_localConnectionPort);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult Node::GetLocalConnectionHost(qvStringContainer* value) {
  try {
    Monitor::Hold hold(m_lock);
    if (!m_localConnection) {
      SetText(value, std::string());
      return KEL_S_FALSE;
    }
    std::string host = m_localConnection->Host();
    SetText(value, host);
    // The host text ends with the connection's secret, so this copy is wiped.
    Wipe(host);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

// -- shutdown

qvresult Node::Shutdown() {
  try {
    StopEverything();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

// Takes everything out of the members under the lock, then stops it without the lock. A session's
// thread may be waiting for m_lock in ReportOffline, so joining it with the lock held would
// deadlock. Setting m_shutDown in the same hold keeps SignIn, Request and Startup from putting
// anything new into the emptied members.
void Node::StopEverything() {
  std::unique_ptr<SignInSession> session, ended;
  std::unique_ptr<LocalConnection> localConnection;
  kelcore::InterfacePtr<repos::IRepository> repository;
  {
    Monitor::Hold hold(m_lock);
    m_shutDown = true;
    session.swap(m_session);
    ended.swap(m_endedSession);
    localConnection.swap(m_localConnection);
    std::swap(repository, m_repository);
  }
  // No report from here on: a report in flight ends before Close returns.
  m_listeners.Close();
  if (session) session->Stop();
  m_worker.Stop();
  // The explicit resets fix the order. Locals are destroyed in reverse, so `repository` would
  // otherwise be released before the sessions and the local connection that were given it.
  session.reset();
  ended.reset();
  localConnection.reset();
}

// -- listeners

qvresult Node::AddListener(INodeListener* listener) {
  if (!listener) return KEL_E_POINTER;
  // Once Shutdown has closed the list, adding gives KEL_E_UNEXPECTED.
  return m_listeners.Add(listener) ? KEL_OK : KEL_E_UNEXPECTED;
}

qvresult Node::RemoveListener(INodeListener* listener) {
  if (!listener) return KEL_E_POINTER;
  return m_listeners.Remove(listener) ? KEL_OK : KEL_E_INVALIDARG;
}

void Node::ReportOnline(int32 level) {
  m_listeners.Report([level](INodeListener* listener) { listener->OnOnline(level); });
}

void Node::ReportOffline(int32 code) {
  // The session is over before anyone hears of its end, so a SignIn made on
  // hearing it starts a new one. Its thread is joined later, never by itself.
  std::unique_ptr<SignInSession> earlier;
  {
    Monitor::Hold hold(m_lock);
    // The worker also reports offline, when SignOut finds no session. The thread test keeps such a
    // report from retiring a session started in the meantime.
    if (m_session && m_session->OnItsThread()) {
      // With A in m_endedSession and B just ending, `earlier` takes A, m_endedSession takes B, and
      // m_session is left empty for the next SignIn.
      earlier.swap(m_endedSession);
      m_endedSession.swap(m_session);
    }
  }
  // Destroyed outside the lock, as this may wait for the earlier session's thread.
  earlier.reset();
  m_listeners.Report([code](INodeListener* listener) { listener->OnOffline(code); });
}

// -- account requests

void Node::Request(std::string line, Report report) {
  std::string host;
  uint16 port = 0;
  {
    // Host and port are copied here, so a setter called later does not redirect a request already
    // queued.
    Monitor::Hold hold(m_lock);
    if (m_shutDown) KEL::ThrowComError(KEL_E_UNEXPECTED);
    host = m_remoteAddress;
    port = m_remotePort;
  }
  if (host.empty() || port == 0) KEL::ThrowComError(KEL_E_UNEXPECTED);
  Require(!line.empty());
  // The job holds a plain `this`; that works because StopEverything joins the worker before the
  // node's members go. It is mutable so that it can wipe its own copy of the line.
  bool posted = m_worker.Post([this, host, port, line, report](const std::atomic<bool>& stop) mutable {
    int32 code = ExchangeStatus(host, port, line, stop);
    Wipe(line);
    NET_LOG(NET_LOG_DEBUG, "net: request status %d", static_cast<int>(code));
    // A request cut short by Stop reports nothing, since its status would only reflect the
    // interruption.
    if (!stop) m_listeners.Report([report, code](INodeListener* listener) { (listener->*report)(code); });
  });
  // The job captured a copy, so this one is no longer needed, whether or not the job was queued.
  Wipe(line);
  if (!posted) KEL::ThrowComError(KEL_E_UNEXPECTED);
}

qvresult Node::SignUp(INodeAccountInfo* account) {
  try {
    if (!account) return KEL_E_POINTER;
    std::string user = Field(account, &INodeAccountInfo::GetUsername);
    std::string password = Field(account, &INodeAccountInfo::GetPassword);
    std::string email = Field(account, &INodeAccountInfo::GetEmailAddress);
    std::string name = Field(account, &INodeAccountInfo::GetFullName);
    std::string country = Field(account, &INodeAccountInfo::GetCountryCode);
    std::string gender = Field(account, &INodeAccountInfo::GetGender);
    std::string birthday = Field(account, &INodeAccountInfo::GetBirthday);
    // The verdict is only stored here and acted on after the password is wiped. Of the capped
    // fields, just the email is also required to be non-empty.
    bool valid = ValidUserName(user) && ValidPassword(password) && !email.empty() &&
                 WithinCap(email, kEmailAddressMax) && WithinCap(name, kFullNameMax) &&
                 WithinCap(country, kCountryCodeMax) && WithinCap(gender, kGenderMax) &&
                 WithinCap(birthday, kBirthdayMax);
    std::string line;
    if (valid) {
      line = EncodeLine("SIGNUP", {{"version", kNodeVersion}, {"user", user}, {"password", password},
                                   {"email", email}, {"name", name}, {"country", country},
                                   {"gender", gender}, {"birthday", birthday}});
    }
    Wipe(password);
    Require(valid);
    NET_LOG(NET_LOG_DEBUG, "net: sign-up of %s", user.c_str());
    // KEL_OK means queued, not signed up: the service's answer comes later through OnSignUpStatus.
    Request(std::move(line), &INodeListener::OnSignUpStatus);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult Node::CheckAccount(INodeAccountCheckInfo* account) {
  try {
    if (!account) return KEL_E_POINTER;
    // Read by hand because Field accepts only getters of INodeAccountInfo.
    qvStringContainer value;
    KEL::CheckResult(KEL_StringAlloc(&value, "", 0, 0));
    qvresult rv = account->GetUsername(&value);
    std::string user = KEL_SUCCEEDED(rv) ? TextOf(&value) : std::string();
    KEL_StringFree(&value);
    KEL::CheckResult(rv);
    Require(ValidUserName(user));
    NET_LOG(NET_LOG_DEBUG, "net: account check of %s", user.c_str());
    Request(EncodeLine("CHECK", {{"version", kNodeVersion}, {"user", user}}), &INodeListener::OnAccountCheckStatus);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult Node::ChangePassword(const qvStringContainer* user, const qvStringContainer* oldPassword,
                              const qvStringContainer* newPassword) {
  try {
    // Works on the arguments alone. The stored m_password stays as it was, so a later SignIn needs
    // SetPassword with the new one.
    std::string name = TextOf(user), before = TextOf(oldPassword), after = TextOf(newPassword);
    bool valid = ValidUserName(name) && ValidPassword(before) && ValidPassword(after);
    std::string line;
    if (valid) {
      line = EncodeLine("PASSWORD", {{"version", kNodeVersion}, {"user", name}, {"old", before}, {"new", after}});
    }
    Wipe(before);
    Wipe(after);
    Require(valid);
    NET_LOG(NET_LOG_DEBUG, "net: password change of %s", name.c_str());
    Request(std::move(line), &INodeListener::OnChangePasswordStatus);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

// -- signing in

SignInSession* Node::LiveSession() {
  // The caller must hold m_lock. Dropping the session under the lock is possible because a
  // finished one no longer needs it.
  if (m_session && m_session->Finished()) m_session.reset();
  return m_session.get();
}

qvresult Node::ValidateSignIn() {
  Monitor::Hold hold(m_lock);
  // The same test as in SignIn; the two must change together. It looks at the settings only, not
  // at whether a session is running.
  bool complete = ValidUserName(m_username) && ValidPassword(m_password) && !m_remoteAddress.empty() &&
                  m_remotePort != 0;
  return complete ? KEL_OK : KEL_E_INVALIDARG;
}

qvresult Node::SignIn() {
  try {
    Monitor::Hold hold(m_lock);
    if (m_shutDown || LiveSession()) return KEL_E_UNEXPECTED;
    if (!ValidUserName(m_username) || !ValidPassword(m_password) || m_remoteAddress.empty() || m_remotePort == 0) {
      return KEL_E_INVALIDARG;
    }
    // The session gets its own copy, so settings changed while it runs count only for the next
    // SignIn.
    SessionSettings settings;
    settings.remoteAddress = m_remoteAddress;
    settings.remotePort = m_remotePort;
    settings.user = m_username;
    settings.password = m_password;
    settings.localAddress = m_localAddress;
    settings.localPort = m_localPort;
    // Both are still null if Startup was never called.
    settings.repository = m_repository;
    settings.unlocks = m_unlocks;
    // The lock is still held, so a session that fails at once waits in ReportOffline until
    // m_session is set and can be retired properly.
    m_session.reset(new SignInSession(std::move(settings), *this));
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult Node::CancelSignIn() {
  Monitor::Hold hold(m_lock);
  SignInSession* session = m_shutDown ? nullptr : LiveSession();
  if (!session) return KEL_E_UNEXPECTED;
  session->Cancel();
  return KEL_OK;
}

qvresult Node::SignOut() {
  try {
    Monitor::Hold hold(m_lock);
    if (m_shutDown) return KEL_E_UNEXPECTED;
    // The lock is kept during the call, so no other thread can drop the session behind this
    // pointer.
    if (SignInSession* session = LiveSession()) {
      session->SignOut();
      return KEL_OK;
    }
    // Nothing to sign out of: the report still comes, from the node's thread.
    if (!m_worker.Post([this](const std::atomic<bool>& stop) {
          if (!stop) ReportOffline(kSignInSuccess);
        })) {
      return KEL_E_UNEXPECTED;
    }
    // Tells the caller there was no session, though an offline report is on its way.
    return KEL_S_FALSE;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

}  // namespace net
