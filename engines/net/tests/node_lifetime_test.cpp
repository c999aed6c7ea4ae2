// What the node's users rely on around its threads: listener removal,
// Shutdown, the last release, and secrets kept out of the log.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "fake_repository.h"
#include "kel/interface_ptr.h"
#include "node_fixture.h"
#include "running_service.h"

namespace {

using Kind = Report::Kind;

// The tests here put a node to work on its own threads and then check what is left once a listener
// is removed, the node is shut down or its last reference goes. Busy brings the node into its most
// occupied state: an open session, a running local connection and a request waiting for an answer.
// The thread tests call ThreadIds before Busy and ThreadsSince after it, so the handles they watch
// belong to threads that came up in between. Reports pile up in m_listener over a whole test, so
// the number given to WaitFor counts from the start of the test.
class NodeLifetimeTest : public NodeTest {
 protected:
  // The account is made by asking the service directly, not through the node, so no sign-up report
  // is in m_listener when a test begins and WaitFor(1) in Busy means the sign-in.
  void SetUp() override {
    NodeTest::SetUp();
    ASSERT_TRUE(m_service.Ready()) << m_service.Problem();
    AimAt(m_service.NodePort());
    ASSERT_EQ(m_service.Ask("SIGNUP version=1&user=tester-8&password=secret-1&email=t%40x.org"), "STATUS code=0");
    SetAccount("tester-8", "secret-1");
  }

  // Signed in, serving images, and an account check held up by the service.
  void Busy(net::INode* node) {
    kelcore::InterfacePtr<repos::IRepository> repository =
        kelcore::InterfacePtr<repos::IRepository>::Adopt(NewFakeRepository());
    ASSERT_EQ(node->Startup(repository.Get()), KEL_OK);
    ASSERT_EQ(node->SignIn(), KEL_OK);
    ASSERT_EQ(m_listener.WaitFor(1).size(), 1u);
    // The stall starts after the sign-in has been reported, otherwise it would hold up the sign-in
    // too.
    ASSERT_EQ(m_service.Control("action=stall&ms=3000"), 1);
    Text user("tester-8"), before("secret-1"), after("secret-2");
    ASSERT_EQ(node->ChangePassword(user.Get(), before.Get(), after.Get()), KEL_OK);
    // KEL_OK says that the request was accepted, not that it was sent. The pause lets it reach the
    // stalled service, so the test then ends the node with a request really in progress.
    Sleep(200);
  }

  RunningService m_service;
};

TEST_F(NodeLifetimeTest, RemoveListenerWaitsForTheCallInFlight) {
  // A call that lasts 500 ms leaves time to call RemoveListener while it is still running.
  m_listener.SetCallDuration(500);
  ASSERT_EQ(m_node->SignOut(), KEL_S_FALSE);
  ASSERT_EQ(WaitForSingleObject(m_listener.CallBegun(), kReportTimeout), WAIT_OBJECT_0);
  // The call has begun but has left no report yet. Without this check the removal might come after
  // the call, and the test would show nothing about waiting.
  ASSERT_TRUE(m_listener.Reports().empty());
  ASSERT_EQ(m_node->RemoveListener(&m_listener), KEL_OK);
  // The call that was running had ended when RemoveListener returned.
  EXPECT_EQ(m_listener.Reports().size(), 1u);
  // The node has given back the references it held on the listener by the time RemoveListener
  // returns.
  EXPECT_EQ(m_listener.References(), 0);
  // The node still takes the sign-out, but its report must not reach the removed listener: half a
  // second later the count is still 1.
  ASSERT_EQ(m_node->SignOut(), KEL_S_FALSE);
  EXPECT_EQ(m_listener.WaitFor(2, 500).size(), 1u);
  EXPECT_EQ(m_node->RemoveListener(&m_listener), KEL_E_INVALIDARG);
  EXPECT_EQ(m_node->AddListener(nullptr), KEL_E_POINTER);
}

TEST_F(NodeLifetimeTest, ShutdownEndsEveryThreadAndEveryReport) {
  std::set<DWORD> before = ThreadIds();
  Busy(m_node);
  std::vector<HANDLE> threads = ThreadsSince(before);
  // A session, the request worker, the local connection's listener and servers.
  EXPECT_GE(threads.size(), 4u);
  // The difference of two unsigned tick counts stays right even if the counter wraps to zero in
  // between.
  DWORD started = GetTickCount();
  ASSERT_EQ(m_node->Shutdown(), KEL_OK);
  EXPECT_LT(GetTickCount() - started, 5000u);
  // The threads are checked through handles, because Windows may give the id of an ended thread to
  // a new one.
  EXPECT_EQ(StillRunning(threads), 0u);
  EXPECT_EQ(m_listener.References(), 0);
  // The held-up request and the signed-in session end without a report.
  EXPECT_EQ(m_listener.WaitFor(2, 3500).size(), 1u);
  // The session was signed out on the way.
  ASSERT_EQ(m_service.Control("action=stall&ms=0"), 1);
  EXPECT_EQ(m_service.Control("action=online&user=tester-8"), 0);
  // After Shutdown the calls that would start work are refused, even SignOut, which on a live node
  // without a session returns KEL_S_FALSE. A second Shutdown is still KEL_OK.
  EXPECT_EQ(m_node->SignIn(), KEL_E_UNEXPECTED);
  EXPECT_EQ(m_node->SignOut(), KEL_E_UNEXPECTED);
  EXPECT_EQ(m_node->CancelSignIn(), KEL_E_UNEXPECTED);
  kelcore::InterfacePtr<repos::IRepository> repository =
      kelcore::InterfacePtr<repos::IRepository>::Adopt(NewFakeRepository());
  EXPECT_EQ(m_node->Startup(repository.Get()), KEL_E_UNEXPECTED);
  EXPECT_EQ(m_node->AddListener(&m_listener), KEL_E_UNEXPECTED);
  EXPECT_EQ(m_node->Shutdown(), KEL_OK);
}

TEST_F(NodeLifetimeTest, TheLastReleaseEndsEveryThread) {
  std::set<DWORD> before = ThreadIds();
  net::INode* node = m_node;
  Busy(node);
  std::vector<HANDLE> threads = ThreadsSince(before);
  EXPECT_GE(threads.size(), 4u);
  // The fixture's pointer is cleared first, so it does not go on pointing to the node that the
  // Release below ends.
  m_node = nullptr;
  DWORD started = GetTickCount();
  // Zero means that this was the last reference, so the checks after it look at a node that is
  // gone.
  EXPECT_EQ(node->Release(), 0u);
  EXPECT_LT(GetTickCount() - started, 5000u);
  EXPECT_EQ(StillRunning(threads), 0u);
  EXPECT_EQ(m_listener.References(), 0);
  // The wait of 3500 ms is longer than the 3000 ms stall, so a late answer to the held-up request
  // would have shown up as a second report.
  EXPECT_EQ(m_listener.WaitFor(2, 3500).size(), 1u);
}

TEST_F(NodeLifetimeTest, PasswordsStayOutOfTheLog) {
  // The node's log module is made with its first message, after this.
  _putenv("NSPR_LOG_MODULES=net:5");
  char folder[MAX_PATH], path[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "nlg", 0, path), 0u);
  ASSERT_EQ(KEL_LogSetFile(path), 1);

  kelcore::InterfacePtr<net::INodeAccountInfo> account =
      kelcore::InterfacePtr<net::INodeAccountInfo>::Adopt(NewAccount("tester-7", "first-7pass"));
  ASSERT_EQ(m_node->SignUp(account.Get()), KEL_OK);
  ASSERT_EQ(m_listener.WaitFor(1).back(), (Report{Kind::kSignUp, 0}));
  Text user("tester-7"), first("first-7pass"), second("second-7pass");
  ASSERT_EQ(m_node->ChangePassword(user.Get(), first.Get(), second.Get()), KEL_OK);
  ASSERT_EQ(m_listener.WaitFor(2).back(), (Report{Kind::kChangePassword, 0}));
  SetAccount("tester-7", "second-7pass");
  ASSERT_EQ(m_node->SignIn(), KEL_OK);
  ASSERT_EQ(m_listener.WaitFor(3).back().kind, Kind::kOnline);
  ASSERT_EQ(m_node->SignOut(), KEL_OK);
  ASSERT_EQ(m_listener.WaitFor(4).back(), (Report{Kind::kOffline, 0}));
  // Lines still in the log's buffer would be missing from the file read next.
  KEL_LogFlush();

  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  file.close();
  std::string log = content.str();
  // These two finds prove that the log was written to this file. Without them the search for
  // passwords would also pass on an empty file.
  EXPECT_NE(log.find("sign-up of tester-7"), std::string::npos) << log;
  EXPECT_NE(log.find("signing in as tester-7"), std::string::npos) << log;
  // The last entry is the common tail of both passwords, so a log line that hides or cuts off just
  // their beginning fails as well.
  for (const char* secret : {"first-7pass", "second-7pass", "7pass"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
