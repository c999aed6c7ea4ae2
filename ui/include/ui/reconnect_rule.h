// The automatic reconnect's rule: how long the node facade waits after a
// sign-in ended with a status before it signs in again. The net bar reads
// it too, to say when that will be.
#pragma once

#include <windows.h>

#include "ui.h"

namespace ui {

// The service counts sign-in attempts per address and per user name over
// this window and refuses those past its limits. It counts no refused
// attempt, so once the window has passed since a refusal, every attempt
// that led to it has left the count.
inline constexpr DWORD kAttemptWindowMs = 300000;

// The delay after a sign-in ended with a NodeSignInStatusEnum `code`; 0 for
// none. Every status has its own entry; a code the enum does not name is
// taken as an error, as the node takes a code it does not know.
constexpr DWORD ReconnectDelay(long code) {
  constexpr DWORD kAfterError = 300000;
  if (code < _NodeSignIn_Unknown || code > _NodeSignIn_Error) return kAfterError;
  switch (static_cast<NodeSignInStatusEnum>(code)) {
    case _NodeSignIn_Success:
    case _NodeSignIn_Cancel:
    case _NodeSignIn_BadVersion:
    case _NodeSignIn_BadUser:
    case _NodeSignIn_BadSession:
      return 0;
    case _NodeSignIn_NoConnection:
      return 45000;
    case _NodeSignIn_NoProxy:
      return 30000;
    case _NodeSignIn_TooManyAttempts:
      return kAttemptWindowMs;
    case _NodeSignIn_Unknown:
    case _NodeSignIn_Error:
      break;
  }
  return kAfterError;
}

}  // namespace ui
