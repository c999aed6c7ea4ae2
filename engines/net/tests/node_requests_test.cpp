// Sign-up, account check and password change against the running service,
// and the rules the node applies before anything is sent.
#include <winsock2.h>

#include <functional>

#include "node_fixture.h"
#include "running_service.h"

namespace {

using Kind = Report::Kind;

// These tests look at the two answers a request gets: the return value, which says whether the
// node accepted it, and the report that m_listener receives later with the outcome. An accepted
// request must bring one report, a refused one must bring none and open no connection. AimAt
// chooses where the node connects: to the running service, to a closed port or to a
// CountingServer. SignUp and Check build the object a request needs and pass on the node's return
// value, and OnlyReport then takes the outcome.
class NodeRequestsTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    ASSERT_TRUE(m_service.Ready()) << m_service.Problem();
    AimAt(m_service.NodePort());
  }

  // The one report of one request, and no second one within a while.
  Report OnlyReport(size_t before) {
    // The first wait is for the report itself, the second gives a surplus one 300 ms to appear.
    // The argument is the number of reports made earlier, so with 2 before, the new one is at
    // index 2.
    std::vector<Report> reports = m_listener.WaitFor(before + 1);
    EXPECT_EQ(reports.size(), before + 1);
    reports = m_listener.WaitFor(before + 2, 300);
    EXPECT_EQ(reports.size(), before + 1) << "a second report";
    // With no report at all the result has the kind kOffline, which no request here expects, so
    // the caller's comparison fails too.
    return reports.empty() ? Report{Kind::kOffline, -100} : reports[before];
  }

  // KEL_E_FAIL stands for an account object that could not be made, so this does not pass for an
  // accepted request. The test's own hold on the account ends on return, when the report may still
  // be to come.
  qvresult SignUp(const std::string& user, const std::string& password) {
    kelcore::InterfacePtr<net::INodeAccountInfo> account =
        kelcore::InterfacePtr<net::INodeAccountInfo>::Adopt(NewAccount(user, password));
    return account ? m_node->SignUp(account.Get()) : KEL_E_FAIL;
  }
  qvresult Check(const std::string& user) {
    kelcore::InterfacePtr<net::INodeAccountCheckInfo> check =
        kelcore::InterfacePtr<net::INodeAccountCheckInfo>::Adopt(NewCheck(user));
    return check ? m_node->CheckAccount(check.Get()) : KEL_E_FAIL;
  }

  RunningService m_service;
};

TEST_F(NodeRequestsTest, SignUpCheckAndChangePassword) {
  Text user("tester-1"), nobody("nobody-1"), first("first-pass"), second("second-pass"), wrong("wrong-pass");
  // The order of the steps matters, as each builds on what the earlier ones left in the service.
  // The name is free until the sign-up and taken afterwards in whatever case it is written. The
  // same password change succeeds once and then fails, because the old password no longer holds.
  struct Step {
    const char* what;
    // The lambdas capture the local texts by reference, so they must run inside this test.
    std::function<qvresult()> run;
    Report report;
  } steps[] = {
      {"check a free name", [&] { return Check("Tester-1"); }, {Kind::kAccountCheck, net::kOperationSuccess}},
      {"sign up", [&] { return SignUp("tester-1", "first-pass"); }, {Kind::kSignUp, net::kOperationSuccess}},
      {"check the taken name", [&] { return Check("TESTER-1"); }, {Kind::kAccountCheck, net::kOperationBadUser}},
      {"sign up the taken name", [&] { return SignUp("Tester-1", "other-pass"); },
       {Kind::kSignUp, net::kOperationBadUser}},
      {"change with a wrong password", [&] { return m_node->ChangePassword(user.Get(), wrong.Get(), second.Get()); },
       {Kind::kChangePassword, net::kOperationBadPassword}},
      {"change the password", [&] { return m_node->ChangePassword(user.Get(), first.Get(), second.Get()); },
       {Kind::kChangePassword, net::kOperationSuccess}},
      {"change with the old one", [&] { return m_node->ChangePassword(user.Get(), first.Get(), second.Get()); },
       {Kind::kChangePassword, net::kOperationBadPassword}},
      {"change for nobody", [&] { return m_node->ChangePassword(nobody.Get(), second.Get(), first.Get()); },
       {Kind::kChangePassword, net::kOperationBadUser}},
  };
  size_t done = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(step.run(), KEL_OK);
    // The report is awaited before the next step runs, so a step never meets an unfinished one.
    // The old value of done goes in: the third step passes 2 and reads the third report.
    EXPECT_EQ(OnlyReport(done++), step.report);
  }
  // The listener was not called again while an earlier call was still running.
  EXPECT_TRUE(m_listener.NeverOverlapped());
}

TEST_F(NodeRequestsTest, ServiceRefusalsPassThrough) {
  // A version the service no longer serves, and a field only it checks.
  ASSERT_EQ(m_service.Control("action=minversion&version=9.0"), 1);
  // The node accepts the request, as the version is judged by the service. The refusal therefore
  // comes as a report and not as a return value.
  ASSERT_EQ(Check("tester-2"), KEL_OK);
  EXPECT_EQ(OnlyReport(0), (Report{Kind::kAccountCheck, net::kOperationBadVersion}));
  ASSERT_EQ(m_service.Control("action=minversion&version=0"), 1);
  kelcore::InterfacePtr<net::INodeAccountInfo> account =
      kelcore::InterfacePtr<net::INodeAccountInfo>::Adopt(NewAccount("tester-2", "secret-1"));
  // There is no 30 February, yet both the setter and the node let the date through, and the
  // service's answer becomes kOperationBadParam.
  ASSERT_EQ(account->SetBirthday(Text("1980-02-30").Get()), KEL_OK);
  ASSERT_EQ(m_node->SignUp(account.Get()), KEL_OK);
  EXPECT_EQ(OnlyReport(1), (Report{Kind::kSignUp, net::kOperationBadParam}));
}

TEST_F(NodeRequestsTest, EveryAcceptedRequestIsReportedOnceWhenTheNetworkFails) {
  // Nothing listens on the port of a socket we bound and closed.
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // The port stays zero, so bind picks a free one and getsockname tells which.
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  closesocket(probe);
  AimAt(ntohs(address.sin_port));
  Text user("tester-3"), before("first-pass"), after("second-pass");
  // The requests are made one after another without waiting for reports. The comparison below also
  // fixes that the reports come in the order of the requests.
  ASSERT_EQ(SignUp("tester-3", "first-pass"), KEL_OK);
  ASSERT_EQ(Check("tester-3"), KEL_OK);
  ASSERT_EQ(m_node->ChangePassword(user.Get(), before.Get(), after.Get()), KEL_OK);
  // A host name that does not resolve fails the same way.
  AimAt(m_service.NodePort(), "no-such-host.invalid");
  // Earlier requests may still be waiting when the address changes. Either address gives
  // kOperationNoConnection, so the result does not depend on which one they use.
  ASSERT_EQ(Check("tester-3"), KEL_OK);
  std::vector<Report> reports = m_listener.WaitFor(4);
  // The second wait gives a fifth report 300 ms to appear, and the comparison then covers the
  // number of reports too.
  reports = m_listener.WaitFor(5, 300);
  EXPECT_EQ(reports, (std::vector<Report>{{Kind::kSignUp, net::kOperationNoConnection},
                                          {Kind::kAccountCheck, net::kOperationNoConnection},
                                          {Kind::kChangePassword, net::kOperationNoConnection},
                                          {Kind::kAccountCheck, net::kOperationNoConnection}}));
}

// A server of our own that counts connections: what breaks the rules must
// not reach the network at all.
class CountingServer {
 public:
  // Nothing is accepted here. The system completes incoming connections by itself and keeps them
  // in the listen queue, where Connections finds them later.
  CountingServer() {
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(m_socket, 8);
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~CountingServer() { closesocket(m_socket); }
  unsigned short Port() const { return m_port; }
  // Connections waiting to be accepted.
  int Connections() {
    // Each round waits up to 0.2 s and ends the count on a timeout or an error. A connection is
    // accepted and closed as it is counted, so a second call would start again from nothing.
    int count = 0;
    for (;;) {
      fd_set readable;
      // select changes the set it is given, so the set is filled anew in each round.
      FD_ZERO(&readable);
      FD_SET(m_socket, &readable);
      timeval tv = {0, 200000};
      if (select(0, &readable, nullptr, nullptr, &tv) != 1) return count;
      closesocket(accept(m_socket, nullptr, nullptr));
      ++count;
    }
  }

 private:
  SOCKET m_socket;
  unsigned short m_port = 0;
};

TEST_F(NodeRequestsTest, RuleBreakersAreRefusedBeforeAnythingIsSent) {
  CountingServer server;
  AimAt(server.Port());
  struct Field {
    // Each row replaces one field of an otherwise valid account, so a refusal can come from that
    // field alone. Some values lie just over a limit: 25 characters for a name or password, and
    // 250 + 6 = 256 for the e-mail address.
    qvresult (__stdcall net::INodeAccountInfo::*set)(const qvStringContainer*);
    std::string value;
  } fields[] = {
      {&net::INodeAccountInfo::SetUsername, "abcd"},
      {&net::INodeAccountInfo::SetUsername, "a_bcd"},
      {&net::INodeAccountInfo::SetUsername, "-abcd"},
      {&net::INodeAccountInfo::SetUsername, std::string(25, 'a')},
      {&net::INodeAccountInfo::SetPassword, "1234"},
      {&net::INodeAccountInfo::SetPassword, std::string(25, 'p')},
      {&net::INodeAccountInfo::SetPassword, "pass\xFFword"},
      {&net::INodeAccountInfo::SetEmailAddress, ""},
      {&net::INodeAccountInfo::SetEmailAddress, std::string(250, 'e') + "@x.org"},
      {&net::INodeAccountInfo::SetFullName, std::string(101, 'n')},
      {&net::INodeAccountInfo::SetCountryCode, std::string(9, 'c')},
      {&net::INodeAccountInfo::SetGender, std::string(9, 'g')},
      {&net::INodeAccountInfo::SetBirthday, "1980-01-01T00"},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.value.substr(0, 20));
    kelcore::InterfacePtr<net::INodeAccountInfo> account =
        kelcore::InterfacePtr<net::INodeAccountInfo>::Adopt(NewAccount("tester-4", "secret-1"));
    // The setters take the bad values without complaint. The rules are applied when the account is
    // handed to SignUp.
    ASSERT_EQ(((*account.Get()).*field.set)(Text(field.value).Get()), KEL_OK);
    EXPECT_EQ(m_node->SignUp(account.Get()), KEL_E_INVALIDARG);
  }
  const char* badUsers[] = {"", "abcd", "ab cd", "abcde-"};
  for (const char* user : badUsers) {
    SCOPED_TRACE(user);
    EXPECT_EQ(Check(user), KEL_E_INVALIDARG);
    Text name(user), good("secret-1"), bad("1234");
    // Both passwords are valid, so the refusal is due to the name.
    EXPECT_EQ(m_node->ChangePassword(name.Get(), good.Get(), good.Get()), KEL_E_INVALIDARG);
    SetAccount(user, "secret-1");
    // The bad name can be stored as a setting, but ValidateSignIn and SignIn must both refuse it
    // with the same code.
    EXPECT_EQ(m_node->ValidateSignIn(), KEL_E_INVALIDARG);
    EXPECT_EQ(m_node->SignIn(), KEL_E_INVALIDARG);
  }
  Text user("tester-4"), good("secret-1"), bad("1234");
  // The old and the new password are each tried with the other one valid, which shows that both
  // are checked.
  EXPECT_EQ(m_node->ChangePassword(user.Get(), bad.Get(), good.Get()), KEL_E_INVALIDARG);
  EXPECT_EQ(m_node->ChangePassword(user.Get(), good.Get(), bad.Get()), KEL_E_INVALIDARG);
  // A null pointer has a code of its own, apart from the KEL_E_INVALIDARG for bad content.
  EXPECT_EQ(m_node->SignUp(nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_node->CheckAccount(nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_node->ChangePassword(nullptr, good.Get(), good.Get()), KEL_E_POINTER);

  // A valid sign-in without a service address is incomplete.
  SetAccount("tester-4", "secret-1");
  ASSERT_EQ(m_node->ValidateSignIn(), KEL_OK);
  ASSERT_EQ(m_node->SetRemoteAddress(Text("").Get()), KEL_OK);
  EXPECT_EQ(m_node->ValidateSignIn(), KEL_E_INVALIDARG);
  // Here the argument is valid and the node's own setting is incomplete, hence a different code
  // from the rule breakers above.
  EXPECT_EQ(Check("tester-4"), KEL_E_UNEXPECTED);

  // Counted after all the calls, so one connection from any of them fails the test.
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_TRUE(m_listener.WaitFor(1, 300).empty());
}

TEST_F(NodeRequestsTest, SettingsRoundTrip) {
  // The password holds a two-byte UTF-8 character and must come back with the same bytes.
  SetAccount("tester-5", "p\xC3\xA4ss-word");
  ASSERT_EQ(m_node->SetLocalAddress(Text("127.0.0.1").Get()), KEL_OK);
  ASSERT_EQ(m_node->SetLocalPort(4321), KEL_OK);
  EXPECT_EQ(TextFrom(m_node, &net::INode::GetUsername), "tester-5");
  EXPECT_EQ(TextFrom(m_node, &net::INode::GetPassword), "p\xC3\xA4ss-word");
  EXPECT_EQ(TextFrom(m_node, &net::INode::GetLocalAddress), "127.0.0.1");
  // This test sets just the local address. The remote one was set by AimAt in SetUp.
  EXPECT_EQ(TextFrom(m_node, &net::INode::GetRemoteAddress), "127.0.0.1");
  // A 16-bit getter writes into the low half of a zeroed 32-bit cell.
  uint32 cell = 0;
  ASSERT_EQ(m_node->GetLocalPort(reinterpret_cast<uint16*>(&cell)), KEL_OK);
  // All 32 bits are compared, so stray bits written beyond the 16-bit value would show.
  EXPECT_EQ(cell, 4321u);
  // The getter fills 16 bits, so the cell is cleared again before it is reused.
  cell = 0;
  ASSERT_EQ(m_node->GetRemotePort(reinterpret_cast<uint16*>(&cell)), KEL_OK);
  EXPECT_EQ(cell, m_service.NodePort());
  EXPECT_EQ(m_node->GetLocalPort(nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_node->SetUsername(nullptr), KEL_E_POINTER);
  EXPECT_EQ(m_node->GetUsername(nullptr), KEL_E_POINTER);
}

}  // namespace
