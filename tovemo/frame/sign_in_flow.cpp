/*
 * Picks the frame's next step around a sign-in and shuts the node down once. TakeEndedSignIn
 * yields the status of an ended attempt, and ReactionTo adds the retry count and tip setting
 * before ReactionToSignIn decides. Both clean-up methods share m_cleanedUp, so the first one
 * called turns the other into a no-op and stops AutoSignInCommand.
 */
#include "sign_in_flow.h"

#include "account_host.h"
#include "account_rules.h"
#include "settings.h"
#include "skinpak/account_ids.h"
#include "status_texts.h"
#include "string_helpers.h"
#include "ui/exports.h"

namespace tovemo {

SignInReaction ReactionToSignIn(long status, bool reconnectPending, bool offersTip) {
  if (status == _NodeSignIn_Success) return offersTip ? SignInReaction::kWebAddressTip : SignInReaction::kNothing;
  if (status == _NodeSignIn_BadUser) return SignInReaction::kSignInSheet;
  // Must stay between the two sheet cases: a refused name opens the sheet despite a retry, too
  // many attempts does not.
  if (reconnectPending) return SignInReaction::kNothing;  // the net bar tells the user
  if (status == _NodeSignIn_TooManyAttempts) return SignInReaction::kSignInSheet;
  return HasSignInStatusText(status) ? SignInReaction::kStatusMessage : SignInReaction::kNothing;
}

UINT SignInFlow::AutoSignInCommand() {
  INodeDispatch* node = m_host.Node();
  if (!node || m_cleanedUp) return 0;
  const Settings& settings = m_host.AccountSettings();
  if (settings.m_username.empty() || settings.m_password.empty()) return ID_NET_SIGN_IN_SHEET;
  winkit::Bstr name = NewBstr(settings.m_username);
  winkit::Bstr password = NewBstr(settings.m_password, winkit::Bstr::kSecret);
  // ValidateSignIn takes no credentials, so the node must hold them first; they stay there even
  // when it refuses them.
  node->put_Username(name.Get());
  node->put_password(password.Get());
  VARIANT_BOOL valid = VARIANT_FALSE;
  return SUCCEEDED(node->ValidateSignIn(&valid)) && valid ? ID_NET_SIGN_IN_SAVED : ID_NET_SIGN_IN_SHEET;
}

bool SignInFlow::TakeEndedSignIn(long state, long& status) {
  INodeDispatch* node = m_host.Node();
  if (!node || state != _NodeState_SignInStatus) return false;
  NodeSignInStatusEnum ended = _NodeSignIn_Success;
  if (FAILED(node->get_SignInStatus(&ended))) return false;
  if (ended == _NodeSignIn_BadUser) {
    Settings& settings = m_host.AccountSettings();
    // With the password emptied, the next AutoSignInCommand answers with the sheet.
    WipeText(settings.m_password);
    settings.m_password.clear();
    node->put_password(nullptr);
  }
  status = ended;
  return true;
}

SignInReaction SignInFlow::ReactionTo(long status, bool frameVisible) {
  INodeDispatch* node = m_host.Node();
  long reconnects = -1;
  // A count of 0 already means a retry is pending; -1 means none, or that the read failed.
  if (node && status != _NodeSignIn_Success && FAILED(node->get_ReconnectCount(&reconnects))) reconnects = -1;
  const bool offersTip = m_host.AccountSettings().m_webaddr && frameVisible && node;
  return ReactionToSignIn(status, node && reconnects >= 0, offersTip);
}

void SignInFlow::CleanUp() {
  if (m_cleanedUp) return;
  m_cleanedUp = true;
  if (INodeDispatch* node = m_host.Node()) node->Cleanup();
}

void SignInFlow::CleanUpWithin(DWORD boundMs) {
  if (m_cleanedUp) return;
  // Set before messages are dispatched below, so a handler that asks for clean-up again returns at
  // once.
  m_cleanedUp = true;
  INodeDispatch* node = m_host.Node();
  if (!node) return;
  NodeStateEnum state = _NodeState_Offline;
  if (FAILED(node->get_State(&state)) || state == _NodeState_Offline) {
    node->Cleanup();  // only drops a pending reconnect
    return;
  }
  if (state == _NodeState_SignIn) {
    node->CancelSignIn();
  } else {
    node->SignOut();
  }
  const DWORD started = GetTickCount();
  for (;;) {
    if (FAILED(node->get_State(&state)) || state == _NodeState_Offline) return;
    // Unsigned subtraction stays right when the tick count wraps. With a bound of 1000 and 300
    // spent, the next wait lasts at most 700.
    const DWORD spent = GetTickCount() - started;
    if (spent >= boundMs) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, boundMs - spent, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Posted again so that the outer message loop also sees the quit.
        PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

}  // namespace tovemo
