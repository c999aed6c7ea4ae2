// Private messages of the main frame beside those of the shell's pieces.
#pragma once

#include <windows.h>

namespace tovemo {

// Posted by the frame's own node sink after a sign-in attempt ended:
// wParam the NodeSignInStatusEnum value.
constexpr UINT WM_SIGNINRESULT = WM_APP + 1003;

}  // namespace tovemo
