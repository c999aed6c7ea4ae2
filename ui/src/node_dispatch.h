// NodeDispatch: the main program's only way to the network node
// "@kel/tovemo/node;1". It adds a sign-in state machine, the last status of
// every request, waits for the results that keep the user interface alive,
// and the automatic reconnect by the reason the node went offline. The node
// reports on its own threads; the listener only posts to the hidden window
// "TovemoNodeMessageWindow", and every state change and event happens on
// the thread that made the object. Aggregation allowed.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <winkit/com_object.h>
#include <winkit/com_ptr.h>
#include <winkit/connection_points.h>
#include <winkit/dispatch_impl.h>
#include <winkit/provide_class_info.h>
#include <winkit/support_error_info.h>

#include "kel/interface_ptr.h"
#include "message_window.h"
#include "net/node.h"
#include "ui.h"

namespace ui {

// Messages posted by the listener to the hidden window; lParam 0.
enum : UINT {
  WM_NODESIGNUPSTATUS = WM_APP + 1001,
  WM_NODEACCOUNTCHECKSTATUS = WM_APP + 1002,
  WM_NODECHANGEPASSWORDSTATUS = WM_APP + 1003,
  WM_NODEONLINE = WM_APP + 1004,
  WM_NODEOFFLINE = WM_APP + 1005,
};

// The reconnect timer of the hidden window.
inline constexpr UINT_PTR kReconnectTimerId = 1001;

// How long the waits go on when the node never reports: then they go on as
// if it had (status 99 for a request, offline for a clean-up).
inline constexpr DWORD kOperationWaitMs = 60000;
inline constexpr DWORD kCleanupWaitMs = 10000;

class NodeDispatch : public winkit::ComObjectRoot,
                     public winkit::DispatchImpl<INodeDispatch, &IID_INodeDispatch>,
                     public winkit::ProvideClassInfo2Impl<&CLSID_NodeDispatch, &DIID__INodeDispatchEvents>,
                     public winkit::SupportErrorInfoImpl<&IID_INodeDispatch>,
                     public winkit::ConnectionPointContainerImpl,
                     private MessageWindowHandler {
 public:
  static constexpr bool kAllowsAggregation = true;
  static const winkit::InterfaceEntry* Interfaces();

  // The events, the hidden window, the node and its listener.
  HRESULT FinalConstruct();
  void FinalRelease();

  STDMETHODIMP get_Username(BSTR* out) override;
  STDMETHODIMP put_Username(BSTR value) override;
  STDMETHODIMP get_password(BSTR* out) override;
  STDMETHODIMP put_password(BSTR value) override;
  STDMETHODIMP get_LocalAddress(BSTR* out) override;
  STDMETHODIMP put_LocalAddress(BSTR value) override;
  STDMETHODIMP get_LocalPort(USHORT* out) override;
  STDMETHODIMP put_LocalPort(USHORT value) override;
  STDMETHODIMP get_RemoteAddress(BSTR* out) override;
  STDMETHODIMP put_RemoteAddress(BSTR value) override;
  STDMETHODIMP get_RemotePort(USHORT* out) override;
  STDMETHODIMP put_RemotePort(USHORT value) override;
  STDMETHODIMP get_LocalConnectionAddress(BSTR* out) override;
  STDMETHODIMP put_LocalConnectionAddress(BSTR value) override;
  STDMETHODIMP get_LocalConnectionPort(USHORT* out) override;
  STDMETHODIMP put_LocalConnectionPort(USHORT value) override;
  STDMETHODIMP get_LocalConnectionHost(BSTR* out) override;
  STDMETHODIMP get_Repository(IRepositoryDispatch** out) override;
  STDMETHODIMP put_Repository(IRepositoryDispatch* value) override;
  STDMETHODIMP get_AutoReconnect(VARIANT_BOOL* out) override;
  STDMETHODIMP put_AutoReconnect(VARIANT_BOOL value) override;
  STDMETHODIMP Startup() override;
  STDMETHODIMP Shutdown() override;
  STDMETHODIMP get_IsSigningUp(VARIANT_BOOL* out) override;
  STDMETHODIMP get_SignUpStatus(NodeOperationStatusEnum* out) override;
  STDMETHODIMP get_IsCheckingAccount(VARIANT_BOOL* out) override;
  STDMETHODIMP get_AccountCheckStatus(NodeOperationStatusEnum* out) override;
  STDMETHODIMP get_IsChangingPassword(VARIANT_BOOL* out) override;
  STDMETHODIMP get_ChangePasswordStatus(NodeOperationStatusEnum* out) override;
  STDMETHODIMP get_State(NodeStateEnum* out) override;
  STDMETHODIMP get_SignInStatus(NodeSignInStatusEnum* out) override;
  STDMETHODIMP get_OnlineStatus(NodeOnlineStatusEnum* out) override;
  STDMETHODIMP get_ReconnectCount(LONG* out) override;
  STDMETHODIMP SignUp(INodeAccountInfoDispatch* account) override;
  STDMETHODIMP CheckAccount(INodeAccountCheckInfoDispatch* account) override;
  STDMETHODIMP ChangePassword(BSTR user, BSTR oldPassword, BSTR newPassword) override;
  STDMETHODIMP WaitForSignUpStatus() override;
  STDMETHODIMP WaitForAccountCheckStatus() override;
  STDMETHODIMP WaitForChangePasswordStatus() override;
  STDMETHODIMP ValidateSignIn(VARIANT_BOOL* valid) override;
  STDMETHODIMP SignIn() override;
  STDMETHODIMP SilentSignIn() override;
  STDMETHODIMP CancelSignIn() override;
  STDMETHODIMP SignOut() override;
  STDMETHODIMP Cleanup() override;

 protected:
  NodeDispatch();
  ~NodeDispatch() = default;

 private:
  // The node's reports, on any thread: each becomes a post to the window.
  // Its references are not counted; it lives inside the object.
  class Listener final : public net::INodeListener {
   public:
    KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
    KEL_METHOD_(uint32) AddRef() override { return 2; }
    KEL_METHOD_(uint32) Release() override { return 1; }
    KEL_METHOD OnSignUpStatus(int32 code) override { return Post(WM_NODESIGNUPSTATUS, code); }
    KEL_METHOD OnAccountCheckStatus(int32 code) override { return Post(WM_NODEACCOUNTCHECKSTATUS, code); }
    KEL_METHOD OnChangePasswordStatus(int32 code) override { return Post(WM_NODECHANGEPASSWORDSTATUS, code); }
    KEL_METHOD OnOnline(int32 level) override { return Post(WM_NODEONLINE, level); }
    KEL_METHOD OnOffline(int32 code) override { return Post(WM_NODEOFFLINE, code); }

    HWND m_window = nullptr;

   private:
    qvresult Post(UINT message, int32 value);
  };

  // A sign-up, account check or password change.
  struct Operation {
    VARIANT_BOOL inProgress = VARIANT_FALSE;
    NodeOperationStatusEnum status = _NodeOperation_Unknown;
    HANDLE done = nullptr;
    DISPID event;
  };

  LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnStatus(Operation& operation, LONG code);
  void OnOnline(LONG level);
  void OnOffline(LONG code);
  void OnReconnectTimer(UINT_PTR id);

  // Accepted a request: its event reset, in progress, status unknown.
  void Begin(Operation& operation);
  HRESULT WaitFor(Operation& operation);
  HRESULT StartSignIn();
  void SetState(NodeStateEnum state);
  void ArmReconnect(LONG code);
  void KillReconnect();
  void NoReconnect();

  Listener m_listener;
  kelcore::InterfacePtr<net::INode> m_node;
  winkit::ComPtr<IRepositoryDispatch> m_repository;
  HWND m_window = nullptr;
  winkit::ConnectionPoint m_events;
  VARIANT_BOOL m_autoReconnect = VARIANT_TRUE;
  LONG m_reconnectCount = -1;
  DWORD m_reconnectDelay = 15000;
  UINT_PTR m_reconnectTimer = 0;
  // A sign-in refused past the service's attempt limits has had its one
  // retry after the window; set until the user signs in again or it is online.
  bool m_attemptsWaitedOut = false;
  bool m_silent = false;
  Operation m_signUp, m_accountCheck, m_changePassword;
  NodeStateEnum m_state = _NodeState_Offline;
  NodeSignInStatusEnum m_signInStatus = _NodeSignIn_Unknown;
  NodeOnlineStatusEnum m_onlineStatus = _NodeOnline_Unknown;
  HANDLE m_cleanupDone = nullptr;
};

}  // namespace ui
