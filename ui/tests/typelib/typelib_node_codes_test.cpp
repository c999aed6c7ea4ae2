// The type library's status enums against the codes the network node
// reports: the facade hands the node's codes on unchanged as these enums.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "net/node.h"
#include "typelib_support.h"

namespace {

struct NodeCode {
  const char* name;
  int32 code;
};

struct NodeCodeFamily {
  const char* enumName;
  std::vector<NodeCode> codes;
};

const NodeCodeFamily kFamilies[] = {
    {"NodeOperationStatusEnum",
     {{"_NodeOperation_Unknown", net::kOperationUnknown},
      {"_NodeOperation_Success", net::kOperationSuccess},
      {"_NodeOperation_NoConnection", net::kOperationNoConnection},
      {"_NodeOperation_BadVersion", net::kOperationBadVersion},
      {"_NodeOperation_BadParam", net::kOperationBadParam},
      {"_NodeOperation_BadUser", net::kOperationBadUser},
      {"_NodeOperation_BadPassword", net::kOperationBadPassword},
      {"_NodeOperation_TooManyAttempts", net::kOperationTooManyAttempts},
      {"_NodeOperation_Error", net::kOperationError}}},
    // The sign-in statuses from their one list.
    {"NodeSignInStatusEnum",
     {
#define SIGN_IN_MEMBER(name, code, ...) {"_NodeSignIn_" #name, net::kSignIn##name},
         NET_SIGN_IN_STATUSES(SIGN_IN_MEMBER)
#undef SIGN_IN_MEMBER
     }},
};

// Name to value of every member of the library's enum `name`.
std::map<std::string, long> EnumMembers(ITypeLib* lib, const char* name) {
  std::map<std::string, long> members;
  for (UINT i = 0, n = lib->GetTypeInfoCount(); i < n; ++i) {
    winkit::ComPtr<ITypeInfo> info;
    if (FAILED(lib->GetTypeInfo(i, info.Receive())) || TypeName(info.Get()) != name) continue;
    TypeAttr attr(info.Get());
    for (UINT v = 0; SUCCEEDED(attr.Result()) && v < attr->cVars; ++v) {
      VARDESC* var = nullptr;
      if (FAILED(info->GetVarDesc(v, &var))) continue;
      if (V_VT(var->lpvarValue) == VT_I4) members[MemberName(info.Get(), var->memid)] = V_I4(var->lpvarValue);
      info->ReleaseVarDesc(var);
    }
  }
  return members;
}

TEST(TypeLibNodeCodes, EveryCodeTheNodeReportsIsInTheEnumWithItsValue) {
  winkit::ComPtr<ITypeLib> lib;
  ASSERT_EQ(S_OK, LoadUiTypeLib(lib.Receive()));
  for (const NodeCodeFamily& family : kFamilies) {
    SCOPED_TRACE(family.enumName);
    std::map<std::string, long> members = EnumMembers(lib.Get(), family.enumName);
    std::map<std::string, long> expected;
    for (const NodeCode& c : family.codes) expected[c.name] = c.code;
    // Nothing missing, nothing the node does not know.
    EXPECT_EQ(members, expected);
  }
}

}  // namespace
