/*
 * Wraps one net::INode as a COM object and turns its reports into states and events. A report goes
 * through the listener's Post() to the hidden window, and OnWindowMessage() passes it to
 * OnStatus(), OnOnline() or OnOffline() on the window's thread, where the fields change and the
 * sinks are called. Account requests are marked by Begin() and ended by OnStatus(). Signing in
 * moves through SetState(), and OnOffline() may arm a timer that signs in again. m_reconnectCount
 * steers this: -1 means no reconnecting, 0 or more allows it.
 */
#include "node_dispatch.h"

#include "conversions.h"
#include "kel/interface_ptr.h"
#include "members.h"
#include "message_wait.h"
#include "net/node.h"
#include "node_account_copy.h"
#include "repos/repository.h"
#include "ui/reconnect_rule.h"
#include "winkit/com_ptr.h"

namespace ui {

namespace {

// The node's link levels as the type library's online statuses, which
// number them apart (no "lost" there: a link lost is an unknown status).
NodeOnlineStatusEnum OnlineStatusOfLink(LONG level) {
  switch (level) {
    case net::kLinkLow:
      return _NodeOnline_Low;
    case net::kLinkHigh:
      return _NodeOnline_High;
    // Every level without a case of its own ends here, so a new one from the node has to be added
    // above.
    default:
      return _NodeOnline_Unknown;
  }
}

// Shared by all NodeDispatch objects; the class is registered once and each object has its own
// window.
constexpr wchar_t kWindowClass[] = L"TovemoNodeMessageWindow";
// A sink tells events apart by these numbers alone, so they have to agree with the ids of the
// event interface.
constexpr DISPID kSignUpStatusEvent = 0x3E9;
constexpr DISPID kAccountCheckStatusEvent = 0x3EA;
constexpr DISPID kChangePasswordStatusEvent = 0x3EB;
constexpr DISPID kStateChangeEvent = 0x3ED;
// In milliseconds, 15 seconds. NoReconnect() and Shutdown() put m_reconnectDelay back to it; the
// timer itself runs with the delay ReconnectDelay() gives.
constexpr DWORD kDefaultReconnectDelay = 15000;
// Startup without a repository to serve.
constexpr HRESULT kNoRepository = static_cast<HRESULT>(0x80CF0068);

HRESULT LastError() {
  DWORD error = GetLastError();
  // HRESULT_FROM_WIN32(0) is S_OK, which would hide the failure.
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// A port getter of the node: 16 bits written into a zeroed 32-bit cell.
HRESULT GetPort(net::INode* node, qvresult (__stdcall net::INode::*get)(uint16*), USHORT* out) {
  HRESULT hr = BeginGet<USHORT>(out, 0, node);
  if (hr != S_OK) return hr;
  // The low half comes first in memory on Windows, so port 8080 leaves 0x00001F90 and the cast
  // reads it back. A getter that wrote all 32 bits would still stay inside the cell.
  uint32 cell = 0;
  qvresult rv = (node->*get)(reinterpret_cast<uint16*>(&cell));
  if (KEL_FAILED(rv)) return rv;
  *out = static_cast<USHORT>(cell);
  return S_OK;
}

HRESULT SetPort(net::INode* node, qvresult (__stdcall net::INode::*set)(uint16), USHORT value) {
  if (!node) return S_FALSE;
  return Done((node->*set)(value));
}

// For values kept in this object: it works without a node and does not clear or convert anything.
template <class V>
HRESULT GetStored(V* out, V value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace

// -- the listener

qvresult NodeDispatch::Listener::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (iid != net::INodeListener::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  *out = static_cast<net::INodeListener*>(this);
  return KEL_OK;
}

// Returns without waiting for the window's thread. The value is widened with its sign, so -1 is
// still -1 when OnWindowMessage() cuts it back to a LONG.
qvresult NodeDispatch::Listener::Post(UINT message, int32 value) {
  // A report that cannot be posted is dropped; without a window there is
  // nowhere to post (a null window would post to the node's own thread).
  if (m_window) PostMessageW(m_window, message, static_cast<WPARAM>(static_cast<INT_PTR>(value)), 0);
  return KEL_OK;
}

// -- creation and destruction

const winkit::InterfaceEntry* NodeDispatch::Interfaces() {
  using Self = NodeDispatch;
  // INodeDispatch derives from IDispatch and IProvideClassInfo2 from IProvideClassInfo, so one
  // pointer serves both ids of each pair.
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<Self, INodeDispatch>(IID_INodeDispatch),
      winkit::Interface<Self, INodeDispatch>(IID_IDispatch),
      winkit::Interface<Self, IProvideClassInfo2>(IID_IProvideClassInfo2),
      winkit::Interface<Self, IProvideClassInfo2>(IID_IProvideClassInfo),
      winkit::Interface<Self, ISupportErrorInfo>(IID_ISupportErrorInfo),
      winkit::Interface<Self, IConnectionPointContainer>(IID_IConnectionPointContainer),
      winkit::EndOfInterfaces()};
  return list;
}

NodeDispatch::NodeDispatch() : m_events(this, DIID__INodeDispatchEvents) {
  AddConnectionPoint(&m_events);
  // Each operation carries its own event id, which lets OnStatus() serve all three.
  m_signUp.event = kSignUpStatusEvent;
  m_accountCheck.event = kAccountCheckStatusEvent;
  m_changePassword.event = kChangePasswordStatusEvent;
}

HRESULT NodeDispatch::FinalConstruct() {
  // Auto-reset events, unset at first: a wait that ends on one also clears it.
  for (HANDLE* event : {&m_signUp.done, &m_accountCheck.done, &m_changePassword.done, &m_cleanupDone}) {
    *event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!*event) return LastError();
  }
  HRESULT hr = CreateMessageWindow(kWindowClass, this, &m_window);
  if (FAILED(hr)) return hr;
  // Set before AddListener(), because a report may come as soon as the listener is known and would
  // be dropped without a window.
  m_listener.m_window = m_window;

  kelcore::InterfacePtr<qvIComponentManager> manager;
  qvresult rv = KEL_GetComponents(manager.Receive());
  if (KEL_FAILED(rv)) return rv;
  if (!manager) return E_FAIL;
  rv = manager->CreateInstanceByContractID(net::kNodeContractId, nullptr, net::INode::kIID,
                                           m_node.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  if (!m_node) return E_FAIL;
  rv = m_node->AddListener(&m_listener);
  return KEL_FAILED(rv) ? rv : S_OK;
}

// Undoes FinalConstruct() from the node backwards. The listener goes before the window, since a
// report on its way would otherwise post to a destroyed window.
void NodeDispatch::FinalRelease() {
  if (m_node) {
    // When it returns, no report is on its way to the window any more.
    m_node->RemoveListener(&m_listener);
    m_node.Reset();
  }
  m_repository.Reset();
  // Has to run on the thread that made the window. A reconnect timer still set goes with it.
  if (m_window) DestroyWindow(m_window);
  m_window = nullptr;
  m_listener.m_window = nullptr;
  for (HANDLE* event : {&m_signUp.done, &m_accountCheck.done, &m_changePassword.done, &m_cleanupDone}) {
    if (*event) CloseHandle(*event);
    *event = nullptr;
  }
  m_events.ReleaseSinks();
}

// -- settings passed to the node

STDMETHODIMP NodeDispatch::get_Username(BSTR* out) { return GetText(m_node.Get(), &net::INode::GetUsername, out); }
// Settings are not kept here: they go straight to the node and are read back from it. Without a
// node the answer is S_FALSE.
STDMETHODIMP NodeDispatch::put_Username(BSTR value) { return SetText(m_node.Get(), &net::INode::SetUsername, value); }
STDMETHODIMP NodeDispatch::get_password(BSTR* out) { return GetText(m_node.Get(), &net::INode::GetPassword, out); }
STDMETHODIMP NodeDispatch::put_password(BSTR value) { return SetText(m_node.Get(), &net::INode::SetPassword, value); }
STDMETHODIMP NodeDispatch::get_LocalAddress(BSTR* out) {
  return GetText(m_node.Get(), &net::INode::GetLocalAddress, out);
}
STDMETHODIMP NodeDispatch::put_LocalAddress(BSTR value) {
  return SetText(m_node.Get(), &net::INode::SetLocalAddress, value);
}
STDMETHODIMP NodeDispatch::get_LocalPort(USHORT* out) { return GetPort(m_node.Get(), &net::INode::GetLocalPort, out); }
STDMETHODIMP NodeDispatch::put_LocalPort(USHORT value) { return SetPort(m_node.Get(), &net::INode::SetLocalPort, value); }
STDMETHODIMP NodeDispatch::get_RemoteAddress(BSTR* out) {
  return GetText(m_node.Get(), &net::INode::GetRemoteAddress, out);
}
STDMETHODIMP NodeDispatch::put_RemoteAddress(BSTR value) {
  return SetText(m_node.Get(), &net::INode::SetRemoteAddress, value);
}
STDMETHODIMP NodeDispatch::get_RemotePort(USHORT* out) { return GetPort(m_node.Get(), &net::INode::GetRemotePort, out); }
STDMETHODIMP NodeDispatch::put_RemotePort(USHORT value) {
  return SetPort(m_node.Get(), &net::INode::SetRemotePort, value);
}
STDMETHODIMP NodeDispatch::get_LocalConnectionAddress(BSTR* out) {
  return GetText(m_node.Get(), &net::INode::GetLocalConnectionAddress, out);
}
STDMETHODIMP NodeDispatch::put_LocalConnectionAddress(BSTR value) {
  return SetText(m_node.Get(), &net::INode::SetLocalConnectionAddress, value);
}
STDMETHODIMP NodeDispatch::get_LocalConnectionPort(USHORT* out) {
  return GetPort(m_node.Get(), &net::INode::GetLocalConnectionPort, out);
}
STDMETHODIMP NodeDispatch::put_LocalConnectionPort(USHORT value) {
  return SetPort(m_node.Get(), &net::INode::SetLocalConnectionPort, value);
}
STDMETHODIMP NodeDispatch::get_LocalConnectionHost(BSTR* out) {
  return GetText(m_node.Get(), &net::INode::GetLocalConnectionHost, out);
}

// The temporary ComPtr adds a reference that Detach() hands to the caller. Without a repository
// this gives null and S_OK.
STDMETHODIMP NodeDispatch::get_Repository(IRepositoryDispatch** out) {
  if (!out) return E_POINTER;
  *out = winkit::ComPtr<IRepositoryDispatch>(m_repository).Detach();
  return S_OK;
}

STDMETHODIMP NodeDispatch::put_Repository(IRepositoryDispatch* value) {
  // Startup() is where the node receives the repository, so a change made here later does not
  // reach a node already started.
  m_repository = winkit::ComPtr<IRepositoryDispatch>(value);
  return S_OK;
}

STDMETHODIMP NodeDispatch::get_AutoReconnect(VARIANT_BOOL* out) { return GetStored(out, m_autoReconnect); }

STDMETHODIMP NodeDispatch::put_AutoReconnect(VARIANT_BOOL value) {
  m_autoReconnect = value;
  // Switching off also sets the count to -1. Switching on again does not revive reconnecting by
  // itself; that takes a new SignIn() or SilentSignIn(), which set the count to 0.
  if (!value) {
    m_reconnectCount = -1;
    KillReconnect();
  }
  return S_OK;
}

// -- start and stop

STDMETHODIMP NodeDispatch::Startup() {
  if (!m_node) return S_FALSE;
  if (!m_repository) return kNoRepository;
  void* handle = nullptr;
  HRESULT hr = m_repository->get_Handle(&handle);
  if (FAILED(hr)) return hr;
  // The handle arrives with a reference already counted for this caller. Adopt() takes it over
  // without adding another, so it is released on every path below.
  kelcore::InterfacePtr<qvIBase> object = kelcore::InterfacePtr<qvIBase>::Adopt(static_cast<qvIBase*>(handle));
  kelcore::InterfacePtr<repos::IRepository> repository;
  if (!object || KEL_FAILED(object->QueryInterface(repos::IRepository::kIID, repository.ReceiveVoid())) ||
      !repository) {
    return kNoRepository;
  }
  return m_node->Startup(repository.Get());
}

STDMETHODIMP NodeDispatch::Shutdown() {
  if (!m_node) return S_FALSE;
  qvresult rv = m_node->Shutdown();
  // If the node refuses, nothing here is reset and the fields still describe the running node.
  if (KEL_FAILED(rv)) return rv;
  m_reconnectCount = -1;
  m_reconnectDelay = kDefaultReconnectDelay;
  m_attemptsWaitedOut = false;
  KillReconnect();
  m_silent = false;
  for (Operation* operation : {&m_signUp, &m_accountCheck, &m_changePassword}) {
    operation->inProgress = VARIANT_FALSE;
    operation->status = _NodeOperation_Unknown;
  }
  // Assigned directly and not through SetState(), so no state event is fired for a shutdown.
  m_state = _NodeState_Offline;
  m_signInStatus = _NodeSignIn_Unknown;
  m_onlineStatus = _NodeOnline_Unknown;
  if (m_cleanupDone) ResetEvent(m_cleanupDone);
  return S_OK;
}

// -- what the facade keeps

STDMETHODIMP NodeDispatch::get_IsSigningUp(VARIANT_BOOL* out) { return GetStored(out, m_signUp.inProgress); }
STDMETHODIMP NodeDispatch::get_SignUpStatus(NodeOperationStatusEnum* out) { return GetStored(out, m_signUp.status); }
STDMETHODIMP NodeDispatch::get_IsCheckingAccount(VARIANT_BOOL* out) {
  return GetStored(out, m_accountCheck.inProgress);
}
STDMETHODIMP NodeDispatch::get_AccountCheckStatus(NodeOperationStatusEnum* out) {
  return GetStored(out, m_accountCheck.status);
}
STDMETHODIMP NodeDispatch::get_IsChangingPassword(VARIANT_BOOL* out) {
  return GetStored(out, m_changePassword.inProgress);
}
STDMETHODIMP NodeDispatch::get_ChangePasswordStatus(NodeOperationStatusEnum* out) {
  return GetStored(out, m_changePassword.status);
}
STDMETHODIMP NodeDispatch::get_State(NodeStateEnum* out) { return GetStored(out, m_state); }
STDMETHODIMP NodeDispatch::get_SignInStatus(NodeSignInStatusEnum* out) { return GetStored(out, m_signInStatus); }
STDMETHODIMP NodeDispatch::get_OnlineStatus(NodeOnlineStatusEnum* out) { return GetStored(out, m_onlineStatus); }
// -1 while reconnecting is off, otherwise the timer's tries since the last SignIn() or
// SilentSignIn(). Coming online does not set it back.
STDMETHODIMP NodeDispatch::get_ReconnectCount(LONG* out) { return GetStored(out, m_reconnectCount); }

// -- requests

void NodeDispatch::Begin(Operation& operation) {
  // OnStatus() sets the event even when nobody waits, and that old signal would end the next wait
  // at once.
  ResetEvent(operation.done);
  operation.inProgress = VARIANT_TRUE;
  operation.status = _NodeOperation_Unknown;
}

STDMETHODIMP NodeDispatch::SignUp(INodeAccountInfoDispatch* account) {
  if (!account) return E_POINTER;
  // A second request of the same kind is refused while the first runs; the other two kinds have
  // their own Operation and can overlap with it.
  if (!m_node || m_signUp.inProgress) return S_FALSE;
  kelcore::InterfacePtr<net::INodeAccountInfo> info;
  HRESULT hr = CopyAccountInfo(account, info.Receive());
  if (FAILED(hr)) return hr;
  qvresult rv = m_node->SignUp(info.Get());
  if (KEL_FAILED(rv)) return rv;
  // Marked only after the node has accepted. The report cannot overtake this, since it is a posted
  // message and is handled once this thread dispatches again.
  Begin(m_signUp);
  return S_OK;
}

STDMETHODIMP NodeDispatch::CheckAccount(INodeAccountCheckInfoDispatch* account) {
  if (!account) return E_POINTER;
  if (!m_node || m_accountCheck.inProgress) return S_FALSE;
  kelcore::InterfacePtr<net::INodeAccountCheckInfo> info;
  HRESULT hr = CopyAccountCheckInfo(account, info.Receive());
  if (FAILED(hr)) return hr;
  qvresult rv = m_node->CheckAccount(info.Get());
  if (KEL_FAILED(rv)) return rv;
  Begin(m_accountCheck);
  return S_OK;
}

STDMETHODIMP NodeDispatch::ChangePassword(BSTR user, BSTR oldPassword, BSTR newPassword) {
  if (!m_node || m_changePassword.inProgress) return S_FALSE;
  Utf8String name, before, after;
  HRESULT hr;
  // All three texts are converted before the node is called, so a conversion failure leaves the
  // operation unmarked.
  if (FAILED(hr = Utf8FromBstr(user, &name)) || FAILED(hr = Utf8FromBstr(oldPassword, &before)) ||
      FAILED(hr = Utf8FromBstr(newPassword, &after))) {
    return hr;
  }
  qvresult rv = m_node->ChangePassword(&name.Get(), &before.Get(), &after.Get());
  if (KEL_FAILED(rv)) return rv;
  Begin(m_changePassword);
  return S_OK;
}

HRESULT NodeDispatch::WaitFor(Operation& operation) {
  // S_OK says that nothing is in progress any more, not that the operation succeeded; the result
  // is in the status property.
  if (!operation.inProgress) return S_OK;
  if (!operation.done) return S_FALSE;
  // A sink called during the wait may drop the last reference.
  winkit::ComPtr<IUnknown> self(ControllingUnknown());
  // A timeout or WM_QUIT ends the operation as an error, with the usual event. inProgress is
  // tested again because a sink may have called Shutdown() during the wait.
  if (WaitWhileDispatching(operation.done, kOperationWaitMs) != WaitEnd::kSignalled && operation.inProgress) {
    OnStatus(operation, _NodeOperation_Error);
  }
  return S_OK;
}

STDMETHODIMP NodeDispatch::WaitForSignUpStatus() { return WaitFor(m_signUp); }
STDMETHODIMP NodeDispatch::WaitForAccountCheckStatus() { return WaitFor(m_accountCheck); }
STDMETHODIMP NodeDispatch::WaitForChangePasswordStatus() { return WaitFor(m_changePassword); }

// -- signing in and out

STDMETHODIMP NodeDispatch::ValidateSignIn(VARIANT_BOOL* valid) {
  // The node's refusal is the answer in `valid` and not a failure of the call, which still returns
  // S_OK.
  HRESULT hr = BeginGet<VARIANT_BOOL>(valid, VARIANT_FALSE, m_node.Get());
  if (hr != S_OK) return hr;
  *valid = KEL_SUCCEEDED(m_node->ValidateSignIn()) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Shared by both sign-ins and the reconnect timer, which have checked that there is a node and
// that the state is Offline. If the node refuses, the state stays Offline and no event is fired.
HRESULT NodeDispatch::StartSignIn() {
  m_signInStatus = _NodeSignIn_Unknown;
  m_onlineStatus = _NodeOnline_Unknown;
  qvresult rv = m_node->SignIn();
  if (KEL_FAILED(rv)) return rv;
  SetState(_NodeState_SignIn);
  return S_OK;
}

STDMETHODIMP NodeDispatch::SignIn() {
  if (!m_node || m_state != _NodeState_Offline) return S_FALSE;
  // A reconnect timer still pending may stay: when it fires during this sign-in,
  // OnReconnectTimer() finds the state not Offline and only removes it.
  m_silent = false;
  m_reconnectCount = 0;
  m_attemptsWaitedOut = false;
  return StartSignIn();
}

STDMETHODIMP NodeDispatch::SilentSignIn() {
  if (!m_node || m_state != _NodeState_Offline) return S_FALSE;
  // Silent leaves out the passing SignInStatus state; the other state changes still fire their
  // events.
  m_silent = true;
  m_reconnectCount = 0;
  m_attemptsWaitedOut = false;
  return StartSignIn();
}

STDMETHODIMP NodeDispatch::CancelSignIn() {
  if (!m_node) return S_FALSE;
  if (m_state == _NodeState_Offline) {
    // Offline may mean waiting for a reconnect. With the count at -1 the pending timer does
    // nothing more than remove itself.
    m_reconnectCount = -1;
    m_signInStatus = _NodeSignIn_Cancel;
    // The detour through SignInStatus lets sinks read the cancel before the state is Offline
    // again. When silent, the state has not moved, so the next line fires nothing.
    if (!m_silent) SetState(_NodeState_SignInStatus);
    SetState(_NodeState_Offline);
    return S_OK;
  }
  if (m_state != _NodeState_SignIn) return S_FALSE;
  qvresult rv = m_node->CancelSignIn();
  if (KEL_FAILED(rv)) return rv;
  // Set once the node has agreed, so that the offline report that follows does not arm a
  // reconnect.
  m_reconnectCount = -1;
  SetState(_NodeState_CancelSignIn);
  return S_OK;
}

STDMETHODIMP NodeDispatch::SignOut() {
  // Reconnect is included, so a user can also sign out while the link is being restored.
  if (!m_node || (m_state != _NodeState_Online && m_state != _NodeState_Reconnect)) return S_FALSE;
  qvresult rv = m_node->SignOut();
  if (KEL_FAILED(rv)) return rv;
  m_reconnectCount = -1;
  SetState(_NodeState_SignOut);
  return S_OK;
}

STDMETHODIMP NodeDispatch::Cleanup() {
  if (!m_node) return S_FALSE;
  if (m_state == _NodeState_Offline) {
    // A reconnect still pending would sign in again after the clean-up.
    m_reconnectCount = -1;
    KillReconnect();
    return S_OK;
  }
  // Sinks run inside SetState() and during the wait, and one of them may drop the last reference.
  winkit::ComPtr<IUnknown> self(ControllingUnknown());
  m_reconnectCount = -1;
  // The state has to be Cleanup before the report is handled, because OnOffline() signals
  // m_cleanupDone in that state alone.
  SetState(_NodeState_Cleanup);
  ResetEvent(m_cleanupDone);
  m_node->SignOut();
  // A node that never reports offline is taken as gone after the bound.
  if (WaitWhileDispatching(m_cleanupDone, kCleanupWaitMs) != WaitEnd::kSignalled && m_state != _NodeState_Offline) {
    OnOffline(_NodeSignIn_Success);
  }
  return S_OK;
}

// -- the state machine

void NodeDispatch::SetState(NodeStateEnum state) {
  // Setting the same state again fires nothing. Otherwise the new state is stored before the
  // event, so a sink reads it; the sink may also call back into this object and change the state
  // before this returns.
  if (state == m_state) return;
  m_state = state;
  m_events.Fire(kStateChangeEvent);
}

LRESULT NodeDispatch::OnWindowMessage(UINT message, WPARAM wParam, LPARAM, bool* handled) {
  // Cuts the value back to the 32 bits that Post() widened. For WM_TIMER, wParam is the timer's id
  // and is passed on whole.
  LONG value = static_cast<LONG>(static_cast<INT_PTR>(wParam));
  *handled = true;
  switch (message) {
    case WM_NODESIGNUPSTATUS:
      OnStatus(m_signUp, value);
      return 0;
    case WM_NODEACCOUNTCHECKSTATUS:
      OnStatus(m_accountCheck, value);
      return 0;
    case WM_NODECHANGEPASSWORDSTATUS:
      OnStatus(m_changePassword, value);
      return 0;
    case WM_NODEONLINE:
      OnOnline(value);
      return 0;
    case WM_NODEOFFLINE:
      OnOffline(value);
      return 0;
    case WM_TIMER:
      OnReconnectTimer(wParam);
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

void NodeDispatch::OnStatus(Operation& operation, LONG code) {
  // All fields are settled before the sinks are called, so a sink can read the status and start
  // the next operation of the same kind from within the event.
  operation.status = static_cast<NodeOperationStatusEnum>(code);
  operation.inProgress = VARIANT_FALSE;
  if (operation.done) SetEvent(operation.done);
  m_events.Fire(operation.event);
}

void NodeDispatch::OnOnline(LONG level) {
  // For these two levels only the state changes; the sign-in and online statuses keep their last
  // values.
  if (level == 0 || level == 99) {
    SetState(_NodeState_Reconnect);
    return;
  }
  m_signInStatus = _NodeSignIn_Success;
  m_attemptsWaitedOut = false;
  // Passed through only when a sign-in was under way. A link that comes back from Reconnect goes
  // directly to Online.
  if (!m_silent && (m_state == _NodeState_SignIn || m_state == _NodeState_CancelSignIn)) {
    SetState(_NodeState_SignInStatus);
  }
  // Stored before the state changes, so a sink called for Online already reads the new level.
  m_onlineStatus = OnlineStatusOfLink(level);
  SetState(_NodeState_Online);
}

void NodeDispatch::OnOffline(LONG code) {
  LONG reason = code;
  // The replaced reason serves the reconnect decision alone; the sign-in status below is taken
  // from the node's own code.
  if (m_state == _NodeState_CancelSignIn) reason = _NodeSignIn_Cancel;
  if (m_state == _NodeState_SignOut) reason = _NodeSignIn_Success;
  // Armed before the sinks are called, so one that switches AutoReconnect off in the event also
  // stops this timer.
  ArmReconnect(reason);
  if (m_state == _NodeState_SignIn || m_state == _NodeState_CancelSignIn) {
    m_signInStatus = code == 0 ? _NodeSignIn_Unknown : static_cast<NodeSignInStatusEnum>(code);
    if (!m_silent) SetState(_NodeState_SignInStatus);
  } else {
    m_signInStatus = _NodeSignIn_Unknown;
    // The waiting Cleanup() looks at the event after this message has been dispatched, when the
    // state is already Offline.
    if (m_state == _NodeState_Cleanup) SetEvent(m_cleanupDone);
  }
  SetState(_NodeState_Offline);
  // After the change, so a sink still reads the online status it had.
  m_onlineStatus = _NodeOnline_Unknown;
}

void NodeDispatch::KillReconnect() {
  if (m_reconnectTimer && m_window) KillTimer(m_window, m_reconnectTimer);
  // Zero means no timer. KillTimer() does not remove a WM_TIMER already in the queue, and
  // OnReconnectTimer() ignores such a late one because of this zero.
  m_reconnectTimer = 0;
}

void NodeDispatch::NoReconnect() {
  // Also keeps later offline reports from arming a timer, until a new sign-in sets the count to 0.
  m_reconnectCount = -1;
  m_reconnectDelay = kDefaultReconnectDelay;
}

void NodeDispatch::ArmReconnect(LONG code) {
  KillReconnect();
  // Refused again after waiting the window out: someone keeps the account
  // past the limits, and further tries would only add to the count.
  const bool refusedAgain = code == _NodeSignIn_TooManyAttempts && m_attemptsWaitedOut;
  if (!m_autoReconnect || m_reconnectCount < 0 || refusedAgain) {
    NoReconnect();
    return;
  }
  DWORD delay = ReconnectDelay(code);
  // A delay of 0 from the rule means that this reason is not to be retried.
  if (delay == 0) {
    NoReconnect();
    return;
  }
  // The first such refusal is waited out and sets the flag; a second one, with no online report or
  // new sign-in between, ends the reconnecting above.
  if (code == _NodeSignIn_TooManyAttempts) m_attemptsWaitedOut = true;
  m_reconnectDelay = delay;
  m_reconnectTimer = SetTimer(m_window, kReconnectTimerId, delay, nullptr);
}

void NodeDispatch::OnReconnectTimer(UINT_PTR id) {
  if (!m_reconnectTimer || id != m_reconnectTimer) return;
  if (m_autoReconnect && m_reconnectCount >= 0 && m_node && m_state == _NodeState_Offline) {
    // Counted before the start, so a sink called for the SignIn state reads 1 at the first retry.
    ++m_reconnectCount;
    // A start that fails leaves the timer running: it tries again after the same delay.
    if (FAILED(StartSignIn())) return;
  }
  // Windows timers repeat, so this one is removed once a sign-in has started or is no longer
  // wanted.
  KillReconnect();
}

}  // namespace ui
