// The sign-in flow without a window: the automatic sign-in's command from
// the saved account, a refused user name dropping the saved password, and
// the node's clean-up at the close and at the end of the session, against
// a node of ui.dll and the loopback service.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "frame_test_support.h"
#include "pump.h"
#include "running_service.h"
#include "sign_in_flow.h"
#include "skinpak/account_ids.h"
#include "winkit/bstr.h"
#include "winkit/com_ptr.h"

using frametest::StateOf;
using testsupport::PumpUntil;

namespace {

class SignInFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(frametest::EnsureNetModule(), KEL_OK);
    ASSERT_TRUE(m_service.Ready()) << m_service.Problem();
    m_host.UseService(m_service.WebPort(), m_service.RegistrationPort());
    HRESULT made = S_OK;
    m_host.m_node = frametest::MakeNode(m_service.NodePort(), &made);
    ASSERT_TRUE(m_host.m_node) << std::hex << made;
  }

  void TearDown() override {
    INodeDispatch* node = m_host.m_node.Get();
    if (node && StateOf(node) != _NodeState_Offline) {
      node->SignOut();
      PumpUntil([&] { return StateOf(node) == _NodeState_Offline; }, 10000);
    }
  }

  std::wstring NodeUserName() {
    winkit::Bstr name;
    m_host.m_node->get_Username(name.Receive());
    return name.Text();
  }

  RunningService m_service;
  frametest::TestFrameHost m_host;
  tovemo::SignInFlow m_flow{m_host};
};

TEST_F(SignInFlowTest, TheAutomaticSignInTakesTheSavedAccountOnlyWhenTheNodeCan) {
  const struct {
    const wchar_t* name;
    const wchar_t* password;
    UINT command;
  } cases[] = {
      {L"", L"", ID_NET_SIGN_IN_SHEET},
      {L"flow-user", L"", ID_NET_SIGN_IN_SHEET},
      {L"", L"secret-1", ID_NET_SIGN_IN_SHEET},
      {L"no spaces", L"secret-1", ID_NET_SIGN_IN_SHEET},  // a name the node refuses
      {L"flow-user", L"abc", ID_NET_SIGN_IN_SHEET},        // too short a password
      {L"flow-user", L"secret-1", ID_NET_SIGN_IN_SAVED},
  };
  for (const auto& c : cases) {
    m_host.m_settings.m_username = c.name;
    m_host.m_settings.m_password = c.password;
    EXPECT_EQ(m_flow.AutoSignInCommand(), c.command) << "'" << c.name << "' '" << c.password << "'";
  }
  EXPECT_EQ(NodeUserName(), L"flow-user") << "the saved account is the node's";

  // Once the node is cleaned up, or without one, nothing is posted.
  tovemo::SignInFlow noNode(m_host);
  winkit::ComPtr<INodeDispatch> node = m_host.m_node;
  m_host.m_node.Reset();
  EXPECT_EQ(noNode.AutoSignInCommand(), 0u);
  noNode.CleanUp();
  EXPECT_TRUE(noNode.CleanedUp());
  m_host.m_node = node;
  m_flow.CleanUp();
  EXPECT_TRUE(m_flow.CleanedUp());
  EXPECT_EQ(m_flow.AutoSignInCommand(), 0u);
}

TEST_F(SignInFlowTest, ARefusedUserNameDropsTheSavedPasswordAndOpensTheSheet) {
  INodeDispatch* node = m_host.m_node.Get();
  ASSERT_TRUE(frametest::SignUpAndSignIn(node, L"flow-user-2", L"secret-2"));
  node->SignOut();
  ASSERT_TRUE(PumpUntil([&] { return StateOf(node) == _NodeState_Offline; }, 10000));

  m_host.m_settings.m_username = L"flow-user-2";
  m_host.m_settings.m_password = L"not-the-password";
  ASSERT_EQ(m_flow.AutoSignInCommand(), static_cast<UINT>(ID_NET_SIGN_IN_SAVED));
  ASSERT_TRUE(SUCCEEDED(node->SignIn()));
  NodeSignInStatusEnum reported = _NodeSignIn_Success;
  ASSERT_TRUE(PumpUntil([&] {
    return StateOf(node) == _NodeState_Offline && SUCCEEDED(node->get_SignInStatus(&reported)) &&
           reported == _NodeSignIn_BadUser;
  }, 20000));

  // Any other state is no ended sign-in and changes nothing.
  long status = -1;
  EXPECT_FALSE(m_flow.TakeEndedSignIn(_NodeState_Offline, status));
  EXPECT_EQ(status, -1);
  EXPECT_EQ(m_host.m_settings.m_password, L"not-the-password");

  ASSERT_TRUE(m_flow.TakeEndedSignIn(_NodeState_SignInStatus, status));
  EXPECT_EQ(status, _NodeSignIn_BadUser);
  EXPECT_TRUE(m_host.m_settings.m_password.empty());
  EXPECT_EQ(m_host.m_settings.m_username, L"flow-user-2");
  winkit::Bstr password;
  node->get_password(password.Receive());
  EXPECT_TRUE(password.Text().empty());
  EXPECT_EQ(m_flow.ReactionTo(status, true), tovemo::SignInReaction::kSignInSheet);
}

TEST_F(SignInFlowTest, TheEndOfTheSessionSignsOutWithinItsBoundAndOnlyOnce) {
  INodeDispatch* node = m_host.m_node.Get();
  ASSERT_TRUE(frametest::SignUpAndSignIn(node, L"flow-user-3", L"secret-3"));
  const DWORD started = GetTickCount();
  m_flow.CleanUpWithin(15000);
  EXPECT_LT(GetTickCount() - started, 15000u);
  EXPECT_EQ(StateOf(node), _NodeState_Offline) << "signed out before the bound";
  EXPECT_TRUE(m_flow.CleanedUp());

  // A second clean-up (the close after the end of the session) does nothing.
  m_host.m_settings.m_username = L"flow-user-3";
  m_host.m_settings.m_password = L"secret-3";
  ASSERT_TRUE(SUCCEEDED(node->put_Username(nullptr)));
  m_flow.CleanUp();
  m_flow.CleanUpWithin(15000);
  EXPECT_EQ(m_flow.AutoSignInCommand(), 0u);
  EXPECT_TRUE(NodeUserName().empty()) << "nothing reached the node after its clean-up";
}

}  // namespace
