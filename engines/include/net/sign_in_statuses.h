// Every status a sign-in ends with, in the one list that the node, the ui
// library (its reconnect rule and the type library's enum) and the shell's
// texts read. Each row:
//   X(name, code, sent by the service, reconnect delay in ms (0: none),
//     the sign-in sheet's text, the net bar's line)
// The texts are skinpak string names, read only where the shell expands the
// list; 0 for a status that has nothing to say. The service stand-in's codes
// are checked against this list by its tests.
#pragma once

// The service counts sign-in attempts per address and per user name over
// this window and refuses those past its limits. It counts no refused
// attempt, so once the window has passed since a refusal, every attempt
// that led to it has left the count.
#define NET_SIGN_IN_ATTEMPT_WINDOW_MS 300000
#define NET_SIGN_IN_RECONNECT_AFTER_ERROR_MS 300000

#define NET_SIGN_IN_STATUSES(X)                                                                        \
  X(Unknown, -1, false, NET_SIGN_IN_RECONNECT_AFTER_ERROR_MS, 0, 0)                                    \
  X(Success, 0, false, 0, 0, 0)                                                                        \
  X(Cancel, 1, false, 0, 0, 0)                                                                         \
  X(NoConnection, 2, true, 45000, IDS_SIGN_IN_TEXT_NO_CONNECTION, IDS_SIGN_IN_LINE_NO_CONNECTION)      \
  X(BadVersion, 3, true, 0, IDS_SIGN_IN_TEXT_BAD_VERSION, IDS_SIGN_IN_LINE_BAD_VERSION)                \
  X(BadUser, 4, true, 0, IDS_SIGN_IN_TEXT_BAD_USER, IDS_SIGN_IN_LINE_BAD_USER)                         \
  X(BadSession, 5, true, 0, IDS_SIGN_IN_TEXT_BAD_SESSION, IDS_SIGN_IN_LINE_BAD_SESSION)                \
  X(NoProxy, 6, true, 30000, IDS_SIGN_IN_TEXT_NO_PROXY, IDS_SIGN_IN_LINE_NO_PROXY)                     \
  X(TooManyAttempts, 7, true, NET_SIGN_IN_ATTEMPT_WINDOW_MS, IDS_SIGN_IN_TEXT_TOO_MANY_ATTEMPTS,       \
    IDS_SIGN_IN_LINE_TOO_MANY_ATTEMPTS)                                                                \
  X(Error, 99, true, NET_SIGN_IN_RECONNECT_AFTER_ERROR_MS, IDS_SIGN_IN_TEXT_ERROR, IDS_SIGN_IN_LINE_ERROR)
