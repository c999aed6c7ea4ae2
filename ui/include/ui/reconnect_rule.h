// The automatic reconnect's rule: how long the node facade waits after a
// sign-in ended with a status before it signs in again. The net bar reads
// it too, to say when that will be.
#pragma once

#include <windows.h>

#include "net/sign_in_statuses.h"
#include "ui.h"

namespace ui {

// The window over which the service counts sign-in attempts.
inline constexpr DWORD kAttemptWindowMs = NET_SIGN_IN_ATTEMPT_WINDOW_MS;

// The type library's NodeSignInStatusEnum names every status of the list,
// with its code.
#define UI_SIGN_IN_ENUM_MATCHES(name, code, ...) \
  static_assert(_NodeSignIn_##name == code, "NodeSignInStatusEnum differs from net/sign_in_statuses.h");
NET_SIGN_IN_STATUSES(UI_SIGN_IN_ENUM_MATCHES)
#undef UI_SIGN_IN_ENUM_MATCHES

// The delay after a sign-in ended with a NodeSignInStatusEnum `code`; 0 for
// none. A code the list does not name is taken as an error, as the node
// takes a code it does not know.
constexpr DWORD ReconnectDelay(long code) {
#define UI_SIGN_IN_DELAY(name, number, sent, delay, ...) \
  if (code == number) return delay;
  NET_SIGN_IN_STATUSES(UI_SIGN_IN_DELAY)
#undef UI_SIGN_IN_DELAY
  return NET_SIGN_IN_RECONNECT_AFTER_ERROR_MS;
}

}  // namespace ui
