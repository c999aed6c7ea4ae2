// The texts of the network node's status codes, shared by the account
// dialogs, the net bar and the main frame. Each Get* empties `out` first and
// answers false (leaving it empty) for a code without a text.
#pragma once

#include <windows.h>

#include <string>

namespace tovemo {

// The message of a sign-in status (NodeSignInStatusEnum).
bool GetSignInStatusText(long code, std::wstring& out);
// Whether a sign-in status has a message, read without loading it.
bool HasSignInStatusText(long code);
// Its short line, for the net bar.
bool GetSignInStatusLine(long code, std::wstring& out);
// The message of an operation status (NodeOperationStatusEnum); BadUser
// names `userName` when one is given.
bool GetOperationStatusText(long code, const std::wstring& userName, std::wstring& out);

// The net bar's caption while a sign-in that ended with `code` waits for
// its automatic retry: the clock time `retryAt` (local) after a refusal
// past the attempt limits, else the number of the coming attempt.
std::wstring ReconnectCaption(long code, long attempt, const SYSTEMTIME& retryAt);
// The local time `delayMs` from now.
SYSTEMTIME LocalTimeAfter(DWORD delayMs);

}  // namespace tovemo
