// The texts of the network node's status codes, shared by the account
// dialogs, the net bar and the main frame. Each empties `out` first and
// answers false (leaving it empty) for a code without a text.
#pragma once

#include <string>

namespace tovemo {

// The message of a sign-in status (NodeSignInStatusEnum).
bool GetSignInStatusText(long code, std::wstring& out);
// Its short line, for the net bar.
bool GetSignInStatusLine(long code, std::wstring& out);
// The message of an operation status (NodeOperationStatusEnum); BadUser
// names `userName` when one is given.
bool GetOperationStatusText(long code, const std::wstring& userName, std::wstring& out);

}  // namespace tovemo
