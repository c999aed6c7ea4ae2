// The node module's interfaces: the header stands alone, every method sits
// in the slot its callers use, and the IDs are theirs.
#include "net/node.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "slot_of.h"

namespace {

using namespace net;

static_assert(std::is_same_v<decltype(&INode::GetLocalPort), qvresult (STDMETHODCALLTYPE INode::*)(uint16*)>,
              "ports are 16-bit");
static_assert(std::is_abstract_v<INode> && std::is_abstract_v<INodeListener>);

TEST(NodeHeader, NodeSlots) {
  EXPECT_EQ(Consecutive(3, 28),
            SlotsOf(&INode::GetUsername, &INode::SetUsername, &INode::GetPassword, &INode::SetPassword,
                    &INode::GetLocalAddress, &INode::SetLocalAddress, &INode::GetLocalPort, &INode::SetLocalPort,
                    &INode::GetRemoteAddress, &INode::SetRemoteAddress, &INode::GetRemotePort,
                    &INode::SetRemotePort, &INode::GetLocalConnectionAddress, &INode::SetLocalConnectionAddress,
                    &INode::GetLocalConnectionPort, &INode::SetLocalConnectionPort, &INode::Startup,
                    &INode::Shutdown, &INode::GetLocalConnectionHost, &INode::AddListener, &INode::RemoveListener,
                    &INode::SignUp, &INode::CheckAccount, &INode::ChangePassword, &INode::ValidateSignIn,
                    &INode::SignIn, &INode::CancelSignIn, &INode::SignOut));
}

TEST(NodeHeader, ListenerAndRecordSlots) {
  EXPECT_EQ(Consecutive(3, 5), SlotsOf(&INodeListener::OnSignUpStatus, &INodeListener::OnAccountCheckStatus,
                                       &INodeListener::OnChangePasswordStatus, &INodeListener::OnOnline,
                                       &INodeListener::OnOffline));
  EXPECT_EQ(Consecutive(3, 14),
            SlotsOf(&INodeAccountInfo::GetUsername, &INodeAccountInfo::SetUsername, &INodeAccountInfo::GetPassword,
                    &INodeAccountInfo::SetPassword, &INodeAccountInfo::GetEmailAddress,
                    &INodeAccountInfo::SetEmailAddress, &INodeAccountInfo::GetFullName,
                    &INodeAccountInfo::SetFullName, &INodeAccountInfo::GetCountryCode,
                    &INodeAccountInfo::SetCountryCode, &INodeAccountInfo::GetGender, &INodeAccountInfo::SetGender,
                    &INodeAccountInfo::GetBirthday, &INodeAccountInfo::SetBirthday));
  EXPECT_EQ(Consecutive(3, 2), SlotsOf(&INodeAccountCheckInfo::GetUsername, &INodeAccountCheckInfo::SetUsername));
}

TEST(NodeHeader, Ids) {
  const IID node = {0x42c50870, 0xfca2, 0x4c9b, {0xbc, 0xfe, 0xcb, 0x32, 0x03, 0x9f, 0x7f, 0x40}};
  const IID listener = {0x2a8c6146, 0x09ac, 0x4fa1, {0xbf, 0xdf, 0x07, 0x56, 0xc7, 0x4c, 0x2c, 0x73}};
  const IID info = {0x8256a477, 0x21ea, 0x4737, {0xb5, 0xc9, 0xe3, 0x11, 0x0a, 0x01, 0x4d, 0x19}};
  const IID check = {0x5ac3cb17, 0x3dcd, 0x4487, {0xac, 0x8d, 0x3e, 0xcf, 0x72, 0xe6, 0xc2, 0xf9}};
  EXPECT_TRUE(IsEqualGUID(node, IID_INode) && IsEqualGUID(node, __uuidof(INode)));
  EXPECT_TRUE(IsEqualGUID(listener, IID_INodeListener) && IsEqualGUID(listener, __uuidof(INodeListener)));
  EXPECT_TRUE(IsEqualGUID(info, IID_INodeAccountInfo) && IsEqualGUID(info, __uuidof(INodeAccountInfo)));
  EXPECT_TRUE(IsEqualGUID(check, IID_INodeAccountCheckInfo) && IsEqualGUID(check, __uuidof(INodeAccountCheckInfo)));
  EXPECT_STREQ(kNodeContractId, "@kel/tovemo/node;1");
  EXPECT_STREQ(kNodeAccountInfoContractId, "@kel/tovemo/node-account-info;1");
  EXPECT_STREQ(kNodeAccountCheckInfoContractId, "@kel/tovemo/node-account-check-info;1");
}

}  // namespace
