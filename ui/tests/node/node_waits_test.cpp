// The bounds of the facade's waits, a WM_QUIT met inside one, and the
// clean-up of the main program's close.
#include "node_support.h"

namespace {

// Dispatch ids of the status events that the wait tests count in the sink.
constexpr DISPID kSignUpStatus = 0x3E9, kChangePasswordStatus = 0x3EB;

class NodeWaitsTest : public NodeDispatchTest {};

TEST_F(NodeWaitsTest, CleanupWaitsForTheOfflineReport) {
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Online(2);
  // Drops the events of the sign-in, so that States() below holds the clean-up's changes alone.
  m_sink->events.clear();
  // The node reports while the clean-up waits, as a node thread does.
  m_sink->onEvent = [&](DISPID) {
    // The state check limits the report to the Cleanup event; the Offline event that follows
    // doesn't report again.
    if (State() == _NodeState_Cleanup) m_fake->ReportOffline(0);
  };
  DWORD started = GetTickCount();
  ASSERT_EQ(m_node->Cleanup(), S_OK);
  // Well under the 9500 ms that an unanswered clean-up takes at least, so the report ended the
  // wait and not the time limit.
  EXPECT_LT(GetTickCount() - started, 5000u);
  EXPECT_EQ(m_fake->Count("SignOut"), 1);
  EXPECT_EQ(m_sink->States(), (std::vector<NodeStateEnum>{_NodeState_Cleanup, _NodeState_Offline}));
  EXPECT_EQ(ReconnectCount(), -1);
  // Offline: at once, without the node.
  ASSERT_EQ(m_node->Cleanup(), S_OK);
  EXPECT_EQ(m_fake->Count("SignOut"), 1);
}

TEST_F(NodeWaitsTest, CleanupOfANodeThatNeverAnswersEndsWithinItsBound) {
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Online(2);
  // SignOut fails and no offline report comes, so the wait can end only by its time limit. Cleanup
  // still returns S_OK.
  m_fake->Answer("SignOut", KEL_E_FAIL);
  DWORD started = GetTickCount();
  ASSERT_EQ(m_node->Cleanup(), S_OK);
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 gives
  // 0x200, which is 512 ms.
  DWORD spent = GetTickCount() - started;
  EXPECT_GE(spent, 9500u);
  EXPECT_LT(spent, 15000u);
  EXPECT_EQ(State(), _NodeState_Offline);
  EXPECT_EQ(m_sink->States().back(), _NodeState_Offline);
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
}

TEST_F(NodeWaitsTest, CleanupWhileOfflineEndsAPendingReconnect) {
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Offline(_NodeSignIn_NoConnection);
  // Without a timer running here, the 0 expected after the clean-up would prove nothing.
  ASSERT_EQ(m_timers.RunningReconnectDelay(), 45000u);
  ASSERT_EQ(m_node->Cleanup(), S_OK);
  EXPECT_EQ(m_fake->Count("SignOut"), 0);
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
  EXPECT_EQ(ReconnectCount(), -1);
  // A tick that was already queued signs nobody in.
  Tick();
  // The one call is the SignIn at the start; a second would mean that the tick had reconnected.
  EXPECT_EQ(m_fake->Count("SignIn"), 1);
}

TEST_F(NodeWaitsTest, AQuitInsideAWaitIsPostedAgain) {
  winkit::Bstr user(L"alice"), before(L"old-pass"), after(L"new-pass");
  ASSERT_EQ(m_node->ChangePassword(user.Get(), before.Get(), after.Get()), S_OK);
  // Queued before the wait starts, so the wait's own message loop meets it.
  PostQuitMessage(7);
  DWORD started = GetTickCount();
  ASSERT_EQ(m_node->WaitForChangePasswordStatus(), S_OK);
  EXPECT_LT(GetTickCount() - started, 2000u);
  // The wait ended as if the node had reported an error.
  NodeOperationStatusEnum status = _NodeOperation_Unknown;
  m_node->get_ChangePasswordStatus(&status);
  EXPECT_EQ(status, _NodeOperation_Error);
  EXPECT_EQ(m_sink->CountOf(kChangePasswordStatus), 1);
  MSG message;
  // Also takes the message off the queue, where it would end a later wait on this thread.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
}

TEST_F(NodeWaitsTest, AQuitInsideCleanupIsPostedAgain) {
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Online(2);
  PostQuitMessage(3);
  DWORD started = GetTickCount();
  ASSERT_EQ(m_node->Cleanup(), S_OK);
  // The fake reports nothing here, so it is the quit that cuts the wait short.
  EXPECT_LT(GetTickCount() - started, 2000u);
  EXPECT_EQ(State(), _NodeState_Offline);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(NodeWaitsTest, ARequestTheNodeNeverReportsEndsWithinItsBound) {
  kelcore::InterfacePtr<INodeAccountInfoDispatch> account;
  ASSERT_EQ(UICreateNodeAccountInfo(account.Receive()), S_OK);
  ASSERT_EQ(m_node->SignUp(account.Get()), S_OK);
  DWORD started = GetTickCount();
  ASSERT_EQ(m_node->WaitForSignUpStatus(), S_OK);
  DWORD spent = GetTickCount() - started;
  // This test really waits for about a minute.
  EXPECT_GE(spent, 59000u);
  EXPECT_LT(spent, 70000u);
  NodeOperationStatusEnum status = _NodeOperation_Unknown;
  // Starts as the opposite of the expected value, so a getter that writes nothing fails the check.
  VARIANT_BOOL busy = VARIANT_TRUE;
  m_node->get_SignUpStatus(&status);
  m_node->get_IsSigningUp(&busy);
  EXPECT_EQ(status, _NodeOperation_Error);
  EXPECT_EQ(busy, VARIANT_FALSE);
  EXPECT_EQ(m_sink->CountOf(kSignUpStatus), 1);
}

}  // namespace
