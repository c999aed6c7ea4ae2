// The facade over net.dll against the running service, as the main program
// uses it: sign up, check names, sign in, a kick and the reconnect, change
// the password, sign out, start the local connection, clean up.
#include "node_support.h"
#include "running_service.h"

namespace {

// The timer log is a member, so it is built before SetUp creates the node and covers the node's
// timers from the start. A fatal failure in SetUp skips the test body but still runs TearDown.
class NodeServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_service.Ready()) << m_service.Problem();
    ASSERT_EQ(RegisterModule("net.dll"), KEL_OK);
    ASSERT_EQ(UICreateNode(m_node.Receive()), S_OK);
    // Exactly one window of this class may exist on the thread; one left by an earlier node would
    // make it unclear where the timer message below has to go.
    std::vector<HWND> windows = ThreadWindows(L"TovemoNodeMessageWindow");
    ASSERT_EQ(windows.size(), 1u);
    m_window = windows[0];
    m_sink = new NodeEventSink(m_node.Get());
    kelcore::InterfacePtr<IConnectionPointContainer> container =
        Query<IConnectionPointContainer>(m_node.Get(), IID_IConnectionPointContainer);
    kelcore::InterfacePtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID__INodeDispatchEvents, point.Receive()), S_OK);
    // The cookie is not kept, as the fixture makes no Unadvise call.
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(m_sink, &cookie), S_OK);
    winkit::Bstr host(L"127.0.0.1");
    ASSERT_EQ(m_node->put_RemoteAddress(host.Get()), S_OK);
    ASSERT_EQ(m_node->put_RemotePort(m_service.NodePort()), S_OK);
    ASSERT_EQ(m_node->put_LocalAddress(host.Get()), S_OK);
    // Port 0 lets the system choose a free port, which StartupAndCleanup reads back from the
    // connection host.
    ASSERT_EQ(m_node->put_LocalPort(0), S_OK);
  }
  // Also runs after a SetUp that failed early, so the node may be null. The sink goes last, since
  // the node can send it events until it is released.
  void TearDown() override {
    if (m_node) m_node->Shutdown();
    m_node.Reset();
    delete m_sink;
  }

  NodeStateEnum State() {
    NodeStateEnum state = static_cast<NodeStateEnum>(-100);
    m_node->get_State(&state);
    return state;
  }
  bool WaitForState(NodeStateEnum state) {
    // Pumps messages while it polls, because the node's reports are handled on this thread; a
    // plain sleep would hold back the very change it waits for.
    return testsupport::PumpUntil([&] { return State() == state; }, 20000);
  }
  // A refusal by the service is not a failed call: SignUp and the wait still give S_OK, and only
  // the returned status tells, such as BadUser for a name already in use.
  NodeOperationStatusEnum SignUp(const wchar_t* user, const wchar_t* password) {
    kelcore::InterfacePtr<INodeAccountInfoDispatch> account;
    EXPECT_EQ(UICreateNodeAccountInfo(account.Receive()), S_OK);
    winkit::Bstr name(user), secret(password), email(L"tester@example.org"), full(L"T\u00e9ster"), country(L"fi");
    account->put_Username(name.Get());
    account->put_password(secret.Get());
    account->put_EmailAddress(email.Get());
    account->put_FullName(full.Get());
    account->put_CountryCode(country.Get());
    EXPECT_EQ(m_node->SignUp(account.Get()), S_OK);
    EXPECT_EQ(m_node->WaitForSignUpStatus(), S_OK);
    NodeOperationStatusEnum status = _NodeOperation_Unknown;
    m_node->get_SignUpStatus(&status);
    return status;
  }
  // Success means the name is free and BadUser that it is taken.
  NodeOperationStatusEnum Check(const wchar_t* user) {
    kelcore::InterfacePtr<INodeAccountCheckInfoDispatch> check;
    EXPECT_EQ(UICreateNodeAccountCheckInfo(check.Receive()), S_OK);
    winkit::Bstr name(user);
    check->put_Username(name.Get());
    EXPECT_EQ(m_node->CheckAccount(check.Get()), S_OK);
    EXPECT_EQ(m_node->WaitForAccountCheckStatus(), S_OK);
    NodeOperationStatusEnum status = _NodeOperation_Unknown;
    m_node->get_AccountCheckStatus(&status);
    return status;
  }
  // Void so that it can use ASSERT. Callers wrap it in ASSERT_NO_FATAL_FAILURE, since a fatal
  // failure in here ends only this helper and not the test.
  void SignIn(const wchar_t* user, const wchar_t* password) {
    winkit::Bstr name(user), secret(password);
    ASSERT_EQ(m_node->put_Username(name.Get()), S_OK);
    ASSERT_EQ(m_node->put_password(secret.Get()), S_OK);
    VARIANT_BOOL valid = VARIANT_FALSE;
    ASSERT_EQ(m_node->ValidateSignIn(&valid), S_OK);
    ASSERT_EQ(valid, VARIANT_TRUE);
    // Cleared just before the call, so States() holds this sign-in's transitions alone.
    m_sink->events.clear();
    ASSERT_EQ(m_node->SignIn(), S_OK);
    ASSERT_TRUE(WaitForState(_NodeState_Online));
  }

  // Members are destroyed in reverse order, so the service outlives both the timer log and the
  // node.
  RunningService m_service;
  TimerLog m_timers;
  kelcore::InterfacePtr<INodeDispatch> m_node;
  NodeEventSink* m_sink = nullptr;
  HWND m_window = nullptr;
};

TEST_F(NodeServiceTest, AccountsSignInKickReconnectAndSignOut) {
  EXPECT_EQ(SignUp(L"tester-21", L"first-pass"), _NodeOperation_Success);
  // The upper-case form of the name just signed up counts as taken, so the service compares names
  // without regard to case.
  EXPECT_EQ(Check(L"TESTER-21"), _NodeOperation_BadUser);
  EXPECT_EQ(Check(L"tester-22"), _NodeOperation_Success);
  // The refused sign-up must leave the account as it was: the sign-in below still uses the first
  // password.
  EXPECT_EQ(SignUp(L"tester-21", L"other-pass"), _NodeOperation_BadUser);

  ASSERT_NO_FATAL_FAILURE(SignIn(L"tester-21", L"first-pass"));
  EXPECT_EQ(m_sink->States(),
            (std::vector<NodeStateEnum>{_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Online}));
  NodeOnlineStatusEnum online = _NodeOnline_Unknown;
  m_node->get_OnlineStatus(&online);
  EXPECT_EQ(online, _NodeOnline_High);

  // The service ends the session with an error: the reconnect waits 300 s.
  ASSERT_EQ(m_service.Control("action=kick&user=tester-21&code=99"), 1);
  ASSERT_TRUE(WaitForState(_NodeState_Offline));
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 300000u);
  LONG count = -100;
  m_node->get_ReconnectCount(&count);
  // 0 means that a reconnect is pending and has not been tried yet; -1, as at the end of this
  // test, means that none is.
  EXPECT_EQ(count, 0);
  // Its tick signs in again.
  SendMessageW(m_window, WM_TIMER, kReconnectTimer, 0);
  ASSERT_TRUE(WaitForState(_NodeState_Online));
  // The message sent by hand spares the 300 s wait. The tick raised the count from 0 to 1, and
  // going online does not reset it.
  m_node->get_ReconnectCount(&count);
  EXPECT_EQ(count, 1);

  winkit::Bstr user(L"tester-21"), before(L"first-pass"), after(L"second-pass");
  ASSERT_EQ(m_node->ChangePassword(user.Get(), before.Get(), after.Get()), S_OK);
  ASSERT_EQ(m_node->WaitForChangePasswordStatus(), S_OK);
  NodeOperationStatusEnum status = _NodeOperation_Unknown;
  m_node->get_ChangePasswordStatus(&status);
  EXPECT_EQ(status, _NodeOperation_Success);

  m_sink->events.clear();
  ASSERT_EQ(m_node->SignOut(), S_OK);
  ASSERT_TRUE(WaitForState(_NodeState_Offline));
  EXPECT_EQ(m_sink->States(), (std::vector<NodeStateEnum>{_NodeState_SignOut, _NodeState_Offline}));
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
  // Asks the service as well, since the facade's own Offline state does not prove that the session
  // ended there.
  EXPECT_EQ(m_service.Control("action=online&user=tester-21"), 0);

  // The new password signs in; a kick as a bad session does not reconnect.
  ASSERT_NO_FATAL_FAILURE(SignIn(L"tester-21", L"second-pass"));
  ASSERT_EQ(m_service.Control("action=kick&user=tester-21&code=5"), 1);
  ASSERT_TRUE(WaitForState(_NodeState_Offline));
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
  // Code 5 arms no timer and puts the count at -1, whereas code 99 above left it at 0 with a timer
  // running.
  m_node->get_ReconnectCount(&count);
  EXPECT_EQ(count, -1);
}

TEST_F(NodeServiceTest, StartupAndCleanup) {
  kelcore::InterfacePtr<IRepositoryDispatch> repository = NewRepositoryDispatch();
  kelcore::InterfacePtr<fake::Repository> outside = fake::Make<fake::Repository>();
  ASSERT_EQ(repository->put_Handle(outside.Get()), S_OK);
  ASSERT_EQ(m_node->put_Repository(repository.Get()), S_OK);
  ASSERT_EQ(m_node->Startup(), S_OK);
  winkit::Bstr host;
  ASSERT_EQ(m_node->get_LocalConnectionHost(host.Receive()), S_OK);
  EXPECT_EQ(host.Text().compare(0, 10, L"127.0.0.1:"), 0) << host.Text().c_str();
  EXPECT_GT(_wtoi(host.Text().c_str() + 10), 0);

  ASSERT_EQ(SignUp(L"tester-23", L"secret-23"), _NodeOperation_Success);
  ASSERT_NO_FATAL_FAILURE(SignIn(L"tester-23", L"secret-23"));
  m_sink->events.clear();
  DWORD started = GetTickCount();
  // Called while online, so Cleanup has to end the session itself. The state is read straight
  // after it without pumping, so Offline must be reached before it returns.
  ASSERT_EQ(m_node->Cleanup(), S_OK);
  EXPECT_LT(GetTickCount() - started, 5000u);
  EXPECT_EQ(State(), _NodeState_Offline);
  // The way down goes through Cleanup and not through SignOut, unlike a sign-out the user asks
  // for.
  EXPECT_EQ(m_sink->States(), (std::vector<NodeStateEnum>{_NodeState_Cleanup, _NodeState_Offline}));
  EXPECT_EQ(m_service.Control("action=online&user=tester-23"), 0);
  ASSERT_EQ(m_node->Shutdown(), S_OK);
}

}  // namespace
