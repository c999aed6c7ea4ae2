// The node module's interfaces: the header stands alone, every method sits
// in the slot its callers use, and the IDs are theirs.
#include "net/node.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "id_text.h"
#include "slot_of.h"

namespace {

using namespace net;

// Holds the node interfaces to a fixed binary layout. The compiler checks a method type and the
// base classes first; the tests then read slot numbers out of member pointers and turn IDs into
// text. Nothing calls a node, so these tests say nothing about how signing in or listening
// behaves.
static_assert(std::is_same_v<decltype(&INode::GetLocalPort), qvresult (__stdcall INode::*)(uint16*)>,
              "ports are 16-bit, methods use the COM calling convention");
// The slot counts below start at 3, which relies on the base's slots coming first in both
// interfaces.
static_assert(std::is_base_of_v<qvIBase, INode> && std::is_base_of_v<qvIBase, INodeListener>);

TEST(NodeHeader, NodeSlots) {
  // The arguments follow slot order: 28 methods from 3 put Startup in 19 and SignOut in 30.
  // Inserting a method before SignOut moves those after it and fails the comparison, while one
  // appended at the end leaves these numbers alone.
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

// Numbering starts again at 3 for each interface, since none of these extends another: OnOffline
// is in 7, SetBirthday in 16 and the check record's SetUsername in 4.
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
  EXPECT_EQ(IdText(INode::kIID), "{42C50870-FCA2-4C9B-BCFE-CB32039F7F40}");
  EXPECT_EQ(IdText(INodeListener::kIID), "{2A8C6146-09AC-4FA1-BFDF-0756C74C2C73}");
  EXPECT_EQ(IdText(INodeAccountInfo::kIID), "{8256A477-21EA-4737-B5C9-E3110A014D19}");
  EXPECT_EQ(IdText(INodeAccountCheckInfo::kIID), "{5AC3CB17-3DCD-4487-AC8D-3ECF72E6C2F9}");
  // The contract IDs are C strings, so they are compared by content and not by address.
  EXPECT_STREQ(kNodeContractId, "@kel/tovemo/node;1");
  EXPECT_STREQ(kNodeAccountInfoContractId, "@kel/tovemo/node-account-info;1");
  EXPECT_STREQ(kNodeAccountCheckInfoContractId, "@kel/tovemo/node-account-check-info;1");
}

}  // namespace
