// Signing in against the running service: the kept session, its end by
// sign-out, kick, cancel and lost links, and the link levels.
#include <winsock2.h>

#include <memory>
#include <vector>

#include "node_fixture.h"
#include "running_service.h"

namespace {

using Kind = Report::Kind;

class NodeSessionTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    m_service.reset(new RunningService(ServiceOptions()));
    ASSERT_TRUE(m_service->Ready()) << m_service->Problem();
    AimAt(m_service->NodePort());
    // The account is made through the service itself.
    ASSERT_EQ(m_service->Ask("SIGNUP version=1&user=tester-9&password=secret-1&email=t%40x.org"), "STATUS code=0");
    SetAccount("tester-9", "secret-1");
    ASSERT_EQ(m_node->SetLocalAddress(Text("127.0.0.1").Get()), KEL_OK);
  }

  virtual std::string ServiceOptions() const { return std::string(); }

  // Signs in and waits for the first report.
  std::vector<Report> SignInAndWait() {
    EXPECT_EQ(m_node->SignIn(), KEL_OK);
    return m_listener.WaitFor(1);
  }

  std::unique_ptr<RunningService> m_service;
};

TEST_F(NodeSessionTest, SignInThenSignOut) {
  ASSERT_EQ(m_node->ValidateSignIn(), KEL_OK);
  EXPECT_EQ(SignInAndWait(), (std::vector<Report>{{Kind::kOnline, net::kLinkHigh}}));
  EXPECT_EQ(m_service->Control("action=online&user=tester-9"), 1);
  // One sign-in at a time.
  EXPECT_EQ(m_node->SignIn(), KEL_E_UNEXPECTED);
  ASSERT_EQ(m_node->SignOut(), KEL_OK);
  EXPECT_EQ(m_listener.WaitFor(3, 1000),
            (std::vector<Report>{{Kind::kOnline, net::kLinkHigh}, {Kind::kOffline, net::kSignInSuccess}}));
  EXPECT_EQ(m_service->Control("action=online&user=tester-9"), 0);
  // A new sign-in after the last one ended.
  EXPECT_EQ(m_node->SignIn(), KEL_OK);
  EXPECT_EQ(m_listener.WaitFor(3).size(), 3u);
}

TEST_F(NodeSessionTest, LowLinkWhenTheNodesPortIsTaken) {
  SOCKET taken = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  BOOL exclusive = TRUE;
  setsockopt(taken, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof(exclusive));
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(m_node->SetLocalPort(ntohs(address.sin_port)), KEL_OK);
  EXPECT_EQ(SignInAndWait(), (std::vector<Report>{{Kind::kOnline, net::kLinkLow}}));
  closesocket(taken);
}

TEST_F(NodeSessionTest, SignInRefusals) {
  struct Case {
    const char* what;
    const char* password;
    const char* minVersion;
    int32 code;
  } cases[] = {
      {"wrong password", "secret-2", "0", net::kSignInBadUser},
      {"old version", "secret-1", "9.0", net::kSignInBadVersion},
  };
  size_t reports = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAccount("tester-9", c.password);
    ASSERT_EQ(m_service->Control(std::string("action=minversion&version=") + c.minVersion), 1);
    ASSERT_EQ(m_node->SignIn(), KEL_OK);
    std::vector<Report> got = m_listener.WaitFor(++reports);
    ASSERT_EQ(got.size(), reports);
    EXPECT_EQ(got.back(), (Report{Kind::kOffline, c.code}));
  }
  // Nothing listens any more once the service is gone.
  ASSERT_EQ(m_service->Control("action=stop"), 1);
  m_service.reset();
  SetAccount("tester-9", "secret-1");
  Sleep(300);
  ASSERT_EQ(m_node->SignIn(), KEL_OK);
  EXPECT_EQ(m_listener.WaitFor(reports + 1).back(), (Report{Kind::kOffline, net::kSignInNoConnection}));
}

TEST_F(NodeSessionTest, KickEndsTheSessionWithItsCode) {
  const int32 codes[] = {net::kSignInBadSession, net::kSignInError, net::kSignInNoProxy};
  size_t reports = 0;
  for (int32 code : codes) {
    SCOPED_TRACE(code);
    ASSERT_EQ(m_node->SignIn(), KEL_OK);
    ASSERT_EQ(m_listener.WaitFor(++reports).back(), (Report{Kind::kOnline, net::kLinkHigh}));
    ASSERT_EQ(m_service->Control("action=kick&user=tester-9&code=" + std::to_string(code)), 1);
    EXPECT_EQ(m_listener.WaitFor(++reports).back(), (Report{Kind::kOffline, code}));
  }
}

TEST_F(NodeSessionTest, CancelWhileTheServiceStalls) {
  ASSERT_EQ(m_service->Control("action=stall&ms=8000"), 1);
  ASSERT_EQ(m_node->SignIn(), KEL_OK);
  Sleep(200);
  DWORD started = GetTickCount();
  ASSERT_EQ(m_node->CancelSignIn(), KEL_OK);
  EXPECT_EQ(m_listener.WaitFor(1), (std::vector<Report>{{Kind::kOffline, net::kSignInCancel}}));
  EXPECT_LT(GetTickCount() - started, 3000u);
  // Nothing to cancel now.
  EXPECT_EQ(m_node->CancelSignIn(), KEL_E_UNEXPECTED);
}

TEST_F(NodeSessionTest, ASessionIsOverWhenItsOfflineReportIsMade) {
  // What a listener does on hearing the end, on the reporting thread, as the
  // program's reconnect may: the old session is gone and a new one starts.
  struct Heard {
    bool once = false;
    qvresult cancel = KEL_OK;
    qvresult signIn = KEL_E_FAIL;
  };
  auto heard = std::make_shared<Heard>();
  net::INode* node = m_node;
  m_listener.SetOnReport([heard, node](const Report& report) {
    if (report.kind != Kind::kOffline || heard->once) return;
    heard->once = true;
    heard->cancel = node->CancelSignIn();
    heard->signIn = node->SignIn();
  });
  SetAccount("tester-9", "secret-2");  // refused at once
  ASSERT_EQ(m_node->SignIn(), KEL_OK);
  EXPECT_EQ(m_listener.WaitFor(2), (std::vector<Report>{{Kind::kOffline, net::kSignInBadUser},
                                                         {Kind::kOffline, net::kSignInBadUser}}));
  EXPECT_EQ(heard->cancel, KEL_E_UNEXPECTED);
  EXPECT_EQ(heard->signIn, KEL_OK);
  // And from another thread right after the report.
  EXPECT_EQ(m_node->CancelSignIn(), KEL_E_UNEXPECTED);
  EXPECT_EQ(m_node->SignIn(), KEL_OK);
  EXPECT_EQ(m_listener.WaitFor(3).size(), 3u);
}

TEST_F(NodeSessionTest, ADroppedLinkIsResumed) {
  ASSERT_EQ(SignInAndWait().size(), 1u);
  ASSERT_EQ(m_service->Control("action=drop&user=tester-9"), 1);
  EXPECT_EQ(m_listener.WaitFor(3), (std::vector<Report>{{Kind::kOnline, net::kLinkHigh},
                                                        {Kind::kOnline, net::kLinkLost},
                                                        {Kind::kOnline, net::kLinkHigh}}));
  EXPECT_EQ(m_service->Control("action=online&user=tester-9"), 1);
  ASSERT_EQ(m_node->SignOut(), KEL_OK);
  EXPECT_EQ(m_listener.WaitFor(4).back(), (Report{Kind::kOffline, net::kSignInSuccess}));
}

TEST_F(NodeSessionTest, ALinkThatCannotBeResumedEndsOffline) {
  ASSERT_EQ(SignInAndWait().size(), 1u);
  ASSERT_EQ(m_service->Control("action=stop"), 1);
  m_service.reset();
  EXPECT_EQ(m_listener.WaitFor(2).back(), (Report{Kind::kOnline, net::kLinkLost}));
  // Three attempts 1, 2 and 3 seconds apart.
  EXPECT_EQ(m_listener.WaitFor(3, 15000).back(), (Report{Kind::kOffline, net::kSignInNoConnection}));
}

TEST_F(NodeSessionTest, SignOutAlwaysEndsOffline) {
  // With nothing to sign out of: no failure, and the report still comes.
  EXPECT_EQ(m_node->SignOut(), KEL_S_FALSE);
  EXPECT_EQ(m_listener.WaitFor(1), (std::vector<Report>{{Kind::kOffline, net::kSignInSuccess}}));
  // While the node is restoring a lost link to a service that is gone.
  ASSERT_EQ(m_node->SignIn(), KEL_OK);
  ASSERT_EQ(m_listener.WaitFor(2).back(), (Report{Kind::kOnline, net::kLinkHigh}));
  ASSERT_EQ(m_service->Control("action=stop"), 1);
  m_service.reset();
  ASSERT_EQ(m_listener.WaitFor(3).back(), (Report{Kind::kOnline, net::kLinkLost}));
  ASSERT_EQ(m_node->SignOut(), KEL_OK);
  EXPECT_EQ(m_listener.WaitFor(4, 2000).back(), (Report{Kind::kOffline, net::kSignInSuccess}));
  EXPECT_EQ(m_listener.WaitFor(5, 300).size(), 4u);
}

class PingingSessionTest : public NodeSessionTest {
 protected:
  std::string ServiceOptions() const override { return "--ping-interval 0.2"; }
};

TEST_F(PingingSessionTest, PingsKeepTheLink) {
  ASSERT_EQ(SignInAndWait().size(), 1u);
  // The service drops a link silent for three ping periods (0.6 s).
  EXPECT_EQ(m_listener.WaitFor(2, 2500).size(), 1u);
  EXPECT_EQ(m_service->Control("action=online&user=tester-9"), 1);
}

// A service that admits one attempt per user name: the sign-up of the
// fixture takes it.
class LimitedServiceTest : public NodeSessionTest {
 protected:
  std::string ServiceOptions() const override { return "--attempts-per-user 1"; }
};

TEST_F(LimitedServiceTest, TooManyAttemptsIsAStatusOfItsOwn) {
  EXPECT_EQ(SignInAndWait(), (std::vector<Report>{{Kind::kOffline, net::kSignInTooManyAttempts}}));
  Text user("tester-9"), old("secret-1"), next("secret-2");
  ASSERT_EQ(m_node->ChangePassword(user.Get(), old.Get(), next.Get()), KEL_OK);
  EXPECT_EQ(m_listener.WaitFor(2).back(), (Report{Kind::kChangePassword, net::kOperationTooManyAttempts}));
}

}  // namespace
