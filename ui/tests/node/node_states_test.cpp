// The facade's sign-in state machine over the fake node: the transitions
// with their StateChange events, the statuses, and the reconnect timer with
// its delay by the reason the node went offline.
#include "node_support.h"

namespace {

// Has to equal the id that NodeEventSink::States() filters on, as the tests compare the two.
constexpr DISPID kStateChange = 0x3ED;

// One row is one sign-in answered by one report, with what the facade must show afterwards.
struct SignInCase {
  // Also becomes the test's name once all but letters and digits is dropped, so rows must still
  // differ after that.
  const char* what;
  bool silent;
  bool online;     // the node reports online with `value` as the level, else offline with it as the code
  int32 value;
  // The states in the order of their events. A silent sign-in has no SignInStatus step, whichever
  // way it ends.
  std::vector<NodeStateEnum> states;
  NodeSignInStatusEnum signInStatus;
  NodeOnlineStatusEnum onlineStatus;
  // In milliseconds, as passed to SetTimer.
  UINT reconnectDelay;  // 0: no reconnect
  // 0 while no reconnect has been tried yet, -1 once the sign-in has ended without one.
  LONG reconnectCount;
};

// Codes 0, 1, 3, 4 and 5 end the sign-in for good; 2 waits 45000 ms, 6 waits 30000, and the other
// codes listed wait 300000. The delay follows the code and not the status shown: 0 and -1 both
// read as Unknown, yet only -1 arms the timer. Codes 8 and 100 are passed on unchanged as the
// status.
const SignInCase kSignInCases[] = {
    {"online, high", false, true, 2, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Online},
     _NodeSignIn_Success, _NodeOnline_High, 0, 0},
    {"silently online, low", true, true, 1, {_NodeState_SignIn, _NodeState_Online}, _NodeSignIn_Success,
     _NodeOnline_Low, 0, 0},
    {"online at an unknown level", false, true, 3, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Online},
     _NodeSignIn_Success, _NodeOnline_Unknown, 0, 0},
    {"bad user", false, false, 4, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline}, _NodeSignIn_BadUser,
     _NodeOnline_Unknown, 0, -1},
    {"bad version", false, false, 3, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline},
     _NodeSignIn_BadVersion, _NodeOnline_Unknown, 0, -1},
    {"bad session", false, false, 5, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline},
     _NodeSignIn_BadSession, _NodeOnline_Unknown, 0, -1},
    {"cancel", false, false, 1, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline}, _NodeSignIn_Cancel,
     _NodeOnline_Unknown, 0, -1},
    {"offline without a reason", false, false, 0, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline},
     _NodeSignIn_Unknown, _NodeOnline_Unknown, 0, -1},
    {"no connection", false, false, 2, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline},
     _NodeSignIn_NoConnection, _NodeOnline_Unknown, 45000, 0},
    {"silently no connection", true, false, 2, {_NodeState_SignIn, _NodeState_Offline}, _NodeSignIn_NoConnection,
     _NodeOnline_Unknown, 45000, 0},
    {"no proxy", false, false, 6, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline},
     _NodeSignIn_NoProxy, _NodeOnline_Unknown, 30000, 0},
    {"error", false, false, 99, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline}, _NodeSignIn_Error,
     _NodeOnline_Unknown, 300000, 0},
    // Past the service's attempt limits: once more after its 5-minute window.
    {"too many attempts", false, false, 7, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline},
     _NodeSignIn_TooManyAttempts, _NodeOnline_Unknown, 300000, 0},
    {"silently too many attempts", true, false, 7, {_NodeState_SignIn, _NodeState_Offline},
     _NodeSignIn_TooManyAttempts, _NodeOnline_Unknown, 300000, 0},
    // Codes the enum does not name wait as long as an error; none waits 15 s.
    {"unknown", false, false, -1, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline},
     _NodeSignIn_Unknown, _NodeOnline_Unknown, 300000, 0},
    {"another code", false, false, 8, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline},
     static_cast<NodeSignInStatusEnum>(8), _NodeOnline_Unknown, 300000, 0},
    {"a code past the enum", false, false, 100, {_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Offline},
     static_cast<NodeSignInStatusEnum>(100), _NodeOnline_Unknown, 300000, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SignInCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SignInCase& c, std::ostream* out) { *out << c.what; }

class NodeStatesTest : public NodeDispatchTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(NodeStatesTest, SignInEndsAsTheNodeReports) {
  const SignInCase& c = GetParam();
  ASSERT_EQ(c.silent ? m_node->SilentSignIn() : m_node->SignIn(), S_OK);
  EXPECT_EQ(m_fake->Count("SignIn"), 1);
  // The call only starts the sign-in; the state moves on when the node's report is handled.
  EXPECT_EQ(State(), _NodeState_SignIn);
  if (c.online) {
    Online(c.value);
  } else {
    Offline(c.value);
  }
  EXPECT_EQ(m_sink->States(), c.states);
  // Holds only while kStateChange and the id inside States() are the same, so a change to one of
  // them alone fails here.
  EXPECT_EQ(m_sink->CountOf(kStateChange), static_cast<int>(c.states.size()));
  EXPECT_EQ(SignInStatus(), c.signInStatus);
  EXPECT_EQ(OnlineStatus(), c.onlineStatus);
  EXPECT_EQ(ReconnectCount(), c.reconnectCount);
  EXPECT_EQ(m_timers.RunningReconnectDelay(), c.reconnectDelay);
  // Every event came on this thread, though the node reported on another.
  for (const NodeEvent& event : m_sink->events) EXPECT_EQ(event.thread, GetCurrentThreadId());
}

// GoogleTest accepts only letters, digits and underscores in these names, so "no proxy" becomes
// "noproxy".
INSTANTIATE_TEST_SUITE_P(Table, NodeStatesTest, ::testing::ValuesIn(kSignInCases),
                         [](const ::testing::TestParamInfo<SignInCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

using NodeTransitionsTest = NodeDispatchTest;

// Follows one silent sign-in through several ticks. The SignIn count goes 1 for the first call, 2
// for the first tick, 3 for the tick that fails and 4 for the one that works.
TEST_F(NodeTransitionsTest, ReconnectTickSignsInAgainWithTheSameSilence) {
  ASSERT_EQ(m_node->SilentSignIn(), S_OK);
  Offline(_NodeSignIn_NoConnection);
  ASSERT_EQ(m_timers.RunningReconnectDelay(), 45000u);
  Tick();
  EXPECT_EQ(ReconnectCount(), 1);
  EXPECT_EQ(m_fake->Count("SignIn"), 2);
  EXPECT_EQ(State(), _NodeState_SignIn);
  // A Windows timer repeats until it is killed, so a tick that starts a sign-in has to stop it, or
  // the next would come in the middle of that sign-in.
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
  // Still silent: no SignInStatus on the way back to Offline.
  Offline(_NodeSignIn_NoProxy);
  EXPECT_EQ(m_sink->States(), (std::vector<NodeStateEnum>{_NodeState_SignIn, _NodeState_Offline, _NodeState_SignIn,
                                                          _NodeState_Offline}));
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 30000u);
  // A tick whose sign-in fails leaves the timer running for the next try.
  m_fake->Answer("SignIn", KEL_E_FAIL);
  // With the log emptied, no entries after the tick means neither a set nor a kill, so the 30000
  // ms timer is still running.
  m_timers.Clear();
  Tick();
  // The failed try counts too.
  EXPECT_EQ(ReconnectCount(), 2);
  EXPECT_EQ(State(), _NodeState_Offline);
  EXPECT_TRUE(m_timers.Entries().empty());
  // A tick of another timer, or a second one after the start, does nothing.
  m_fake->Answer("SignIn", KEL_OK);
  SendMessageW(Window(), WM_TIMER, 7, 0);
  // Timer id 7 is not the reconnect timer's, so the count stays at the three calls made so far.
  EXPECT_EQ(m_fake->Count("SignIn"), 3);
  Tick();
  EXPECT_EQ(m_fake->Count("SignIn"), 4);
  // KillTimer does not remove a WM_TIMER that is already in the queue, so the handler must cope
  // with a tick that arrives after the sign-in has begun.
  Tick();
  EXPECT_EQ(m_fake->Count("SignIn"), 4);
}

// A refusal for too many attempts earns one delayed retry per chain of reconnects. The three parts
// show what ends the chain, what does not interrupt it, and what starts a new one.
TEST_F(NodeTransitionsTest, TooManyAttemptsTriesOnceMoreAfterTheWindow) {
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Offline(_NodeSignIn_TooManyAttempts);
  ASSERT_EQ(m_timers.RunningReconnectDelay(), 300000u);
  Tick();
  EXPECT_EQ(ReconnectCount(), 1);
  EXPECT_EQ(m_fake->Count("SignIn"), 2);
  // Refused again: no third try, whether straight away or after another end.
  Offline(_NodeSignIn_TooManyAttempts);
  // The second refusal takes the path of a final end: no timer and a count of -1, though the same
  // code armed 300000 ms the first time.
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
  EXPECT_EQ(ReconnectCount(), -1);
  EXPECT_EQ(SignInStatus(), _NodeSignIn_TooManyAttempts);
  // With no reconnect pending, a stray tick must not sign in.
  Tick();
  EXPECT_EQ(m_fake->Count("SignIn"), 2);

  // A lost connection between the two refusals does not earn a second wait.
  ASSERT_EQ(m_node->SilentSignIn(), S_OK);
  // Arms the timer again although the last chain ended in a refusal, because SilentSignIn started
  // a new one.
  Offline(_NodeSignIn_TooManyAttempts);
  Tick();
  // The lost connection gets its usual 45000 ms, but the refusal before it is still remembered, so
  // the next one is final.
  Offline(_NodeSignIn_NoConnection);
  ASSERT_EQ(m_timers.RunningReconnectDelay(), 45000u);
  Tick();
  Offline(_NodeSignIn_TooManyAttempts);
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
  EXPECT_EQ(ReconnectCount(), -1);

  // Once online, a later refusal has its own retry again.
  ASSERT_EQ(m_node->SilentSignIn(), S_OK);
  Offline(_NodeSignIn_TooManyAttempts);
  Tick();
  // Reaching Online is what forgets the earlier refusal; a lost connection afterwards does not
  // bring it back.
  Online(2);
  Offline(_NodeSignIn_NoConnection);
  Tick();
  Offline(_NodeSignIn_TooManyAttempts);
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 300000u);
  // Two ticks since the sign-in, one on each side of being online: the count runs on through
  // Online and starts again only with a new sign-in.
  EXPECT_EQ(ReconnectCount(), 2);
  // And so has a sign-in the user starts while a retry is pending.
  Tick();
  Offline(_NodeSignIn_TooManyAttempts);
  ASSERT_EQ(ReconnectCount(), -1);
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Offline(_NodeSignIn_TooManyAttempts);
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 300000u);
  // The user's own sign-in puts the count back to 0, from the -1 checked above.
  EXPECT_EQ(ReconnectCount(), 0);
}

// Takes one session from sign-in through a lost link to sign-out, and checks at each stage which
// calls are refused with S_FALSE.
TEST_F(NodeTransitionsTest, OnlineLinkLossSignOutAndRefusals) {
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Online(2);
  // Signed in: a second sign-in is refused without a call.
  EXPECT_EQ(m_node->SignIn(), S_FALSE);
  EXPECT_EQ(m_node->SilentSignIn(), S_FALSE);
  EXPECT_EQ(m_node->CancelSignIn(), S_FALSE);
  EXPECT_EQ(m_fake->Count("SignIn"), 1);
  // Level 0 while online means that the link is lost: the state becomes Reconnect, but the online
  // status keeps the last level, High from Online(2).
  Online(0);
  EXPECT_EQ(State(), _NodeState_Reconnect);
  EXPECT_EQ(OnlineStatus(), _NodeOnline_High);
  // An unknown level does not end Reconnect. The four events so far are SignIn, SignInStatus,
  // Online and Reconnect.
  Online(99);
  EXPECT_EQ(m_sink->CountOf(kStateChange), 4);
  // The link comes back at another level, and the state returns to Online with no SignInStatus
  // event, since no sign-in took place.
  Online(1);
  EXPECT_EQ(State(), _NodeState_Online);
  EXPECT_EQ(OnlineStatus(), _NodeOnline_Low);
  ASSERT_EQ(m_node->SignOut(), S_OK);
  EXPECT_EQ(State(), _NodeState_SignOut);
  // Already -1 before the node reports, so the coming Offline cannot start a reconnect.
  EXPECT_EQ(ReconnectCount(), -1);
  Offline(0);
  EXPECT_EQ(m_sink->States(),
            (std::vector<NodeStateEnum>{_NodeState_SignIn, _NodeState_SignInStatus, _NodeState_Online,
                                        _NodeState_Reconnect, _NodeState_Online, _NodeState_SignOut,
                                        _NodeState_Offline}));
  EXPECT_EQ(SignInStatus(), _NodeSignIn_Unknown);
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
  // Already offline, so the call is refused and the fake's count stays at one.
  EXPECT_EQ(m_node->SignOut(), S_FALSE);
  EXPECT_EQ(m_fake->Count("SignOut"), 1);
}

TEST_F(NodeTransitionsTest, AKickWhileOnlineReconnectsByItsCode) {
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Online(2);
  // The StateChange to Offline still reads the online status it had.
  NodeOnlineStatusEnum seen = _NodeOnline_Unknown;
  // Runs inside the event, so it reads what a handler would see at that moment and not what is
  // left afterwards.
  m_sink->onEvent = [&](DISPID) {
    if (State() == _NodeState_Offline) seen = OnlineStatus();
  };
  Offline(_NodeSignIn_Error);
  EXPECT_EQ(seen, _NodeOnline_High);
  // Cleared only after the event: the handler still saw High, and now it reads Unknown.
  EXPECT_EQ(OnlineStatus(), _NodeOnline_Unknown);
  EXPECT_EQ(State(), _NodeState_Offline);
  // Once online, the code picks the delay but is not shown as a sign-in status; the same code
  // during a sign-in reads as Error in the table.
  EXPECT_EQ(SignInStatus(), _NodeSignIn_Unknown);
  EXPECT_EQ(ReconnectCount(), 0);
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 300000u);
}

TEST_F(NodeTransitionsTest, CancelWhileSigningInAndWhileAReconnectIsPending) {
  ASSERT_EQ(m_node->SignIn(), S_OK);
  m_fake->Answer("CancelSignIn", KEL_E_FAIL);
  // When the node refuses the cancel, the sign-in goes on and the state must not claim otherwise,
  // so cancelling can be tried again.
  EXPECT_EQ(m_node->CancelSignIn(), KEL_E_FAIL);
  EXPECT_EQ(State(), _NodeState_SignIn);
  m_fake->Answer("CancelSignIn", KEL_OK);
  ASSERT_EQ(m_node->CancelSignIn(), S_OK);
  EXPECT_EQ(State(), _NodeState_CancelSignIn);
  // Set by the cancel itself, ahead of the node's report; this is what keeps the report below from
  // arming the timer.
  EXPECT_EQ(ReconnectCount(), -1);
  // Whatever the node says, a cancelled sign-in does not reconnect.
  Offline(_NodeSignIn_NoConnection);
  EXPECT_EQ(SignInStatus(), _NodeSignIn_NoConnection);
  // The same code gives 45000 ms when the sign-in was not cancelled.
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
  EXPECT_EQ(m_sink->States(), (std::vector<NodeStateEnum>{_NodeState_SignIn, _NodeState_CancelSignIn,
                                                          _NodeState_SignInStatus, _NodeState_Offline}));

  // Offline with a reconnect pending: not silent, two events; silent, none.
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent);
    m_sink->events.clear();
    ASSERT_EQ(silent ? m_node->SilentSignIn() : m_node->SignIn(), S_OK);
    Offline(_NodeSignIn_NoConnection);
    ASSERT_EQ(ReconnectCount(), 0);
    m_sink->events.clear();
    // Counted first because the node has no sign-in under way here: the facade must settle the
    // cancel by itself without calling it.
    int cancels = m_fake->Count("CancelSignIn");
    ASSERT_EQ(m_node->CancelSignIn(), S_OK);
    EXPECT_EQ(m_fake->Count("CancelSignIn"), cancels);
    EXPECT_EQ(ReconnectCount(), -1);
    // The facade sets Cancel over the NoConnection that the node had reported.
    EXPECT_EQ(SignInStatus(), _NodeSignIn_Cancel);
    const std::vector<NodeStateEnum> expected =
        silent ? std::vector<NodeStateEnum>() : std::vector<NodeStateEnum>({_NodeState_SignInStatus, _NodeState_Offline});
    EXPECT_EQ(m_sink->States(), expected);
    // The pending timer does nothing any more.
    int signIns = m_fake->Count("SignIn");
    // Shows that the count of -1 is enough to ignore a tick that was already on its way when the
    // timer was killed.
    Tick();
    EXPECT_EQ(m_fake->Count("SignIn"), signIns);
  }
}

TEST_F(NodeTransitionsTest, AutoReconnectOff) {
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Offline(_NodeSignIn_NoConnection);
  ASSERT_EQ(m_timers.RunningReconnectDelay(), 45000u);
  // Switching off takes effect at once on a reconnect that is already pending, not just on later
  // ones.
  ASSERT_EQ(m_node->put_AutoReconnect(VARIANT_FALSE), S_OK);
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
  EXPECT_EQ(ReconnectCount(), -1);
  VARIANT_BOOL on = VARIANT_TRUE;
  ASSERT_EQ(m_node->get_AutoReconnect(&on), S_OK);
  EXPECT_EQ(on, VARIANT_FALSE);
  // Signing in by hand still works with the reconnect off; only the retry after a failure is gone.
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Offline(_NodeSignIn_NoConnection);
  EXPECT_EQ(m_timers.RunningReconnectDelay(), 0u);
  EXPECT_EQ(ReconnectCount(), -1);
}

TEST_F(NodeTransitionsTest, AFailedSignInStaysOffline) {
  m_fake->Answer("SignIn", KEL_E_FAIL);
  EXPECT_EQ(m_node->SignIn(), E_FAIL);
  EXPECT_EQ(State(), _NodeState_Offline);
  // The move to SignIn and its event come only after the node has accepted the call.
  EXPECT_TRUE(m_sink->events.empty());
  // The fields the call set before it stay set.
  EXPECT_EQ(ReconnectCount(), 0);
}

// The facade resets its fields only if the node's own Shutdown succeeds; a failure leaves it
// online as before, so the call can be repeated.
TEST_F(NodeTransitionsTest, ShutdownResetsWithoutAnEvent) {
  ASSERT_EQ(m_node->SignIn(), S_OK);
  Online(2);
  size_t events = m_sink->events.size();
  m_fake->Answer("Shutdown", KEL_E_FAIL);
  EXPECT_EQ(m_node->Shutdown(), KEL_E_FAIL);
  EXPECT_EQ(State(), _NodeState_Online);
  m_fake->Answer("Shutdown", KEL_OK);
  ASSERT_EQ(m_node->Shutdown(), S_OK);
  EXPECT_EQ(State(), _NodeState_Offline);
  EXPECT_EQ(SignInStatus(), _NodeSignIn_Unknown);
  EXPECT_EQ(OnlineStatus(), _NodeOnline_Unknown);
  EXPECT_EQ(ReconnectCount(), -1);
  // The state did change from Online to Offline, but without a StateChange event, so a client has
  // to read it after Shutdown.
  EXPECT_EQ(m_sink->events.size(), events);
}

}  // namespace
