// What the main frame does about signing in: the automatic sign-in at
// start-up, what follows when a sign-in has ended, and the node's clean-up
// at the close or the end of the session. The rule of what follows a
// status is a plain function, so it reads (and is tested) apart from any
// window; the frame only carries out the answers.
#pragma once

#include <windows.h>

namespace tovemo {

class AccountHost;

enum class SignInReaction {
  kNothing,
  kWebAddressTip,  // the tip with the user's personal web address
  kSignInSheet,    // the sign-in sheet, which says why
  kStatusMessage,  // a message box with the status's text
};

// `reconnectPending`: the node signs in again by itself and tells the user
// so; `offersTip`: the settings ask for the web-address tip and the frame is
// visible. A user name refused opens the sheet at once; a refusal past the
// attempt limits opens it when no retry is to come; any other status with a
// text says it, unless a retry is to come.
SignInReaction ReactionToSignIn(long status, bool reconnectPending, bool offersTip);

// The host's node and settings; the host must outlive the flow.
// User-interface thread only.
class SignInFlow {
 public:
  explicit SignInFlow(AccountHost& host) : m_host(host) {}
  SignInFlow(const SignInFlow&) = delete;
  SignInFlow& operator=(const SignInFlow&) = delete;

  // The command the automatic sign-in posts: the saved account's sign-in
  // when the settings hold a name and password the node takes (the node
  // holds them then), else the sign-in sheet; 0 without a node or once the
  // node is cleaned up.
  UINT AutoSignInCommand();
  // The node reported `state`: true when a sign-in has ended, with its
  // status. A user name refused drops the saved password, from the
  // settings and the node.
  bool TakeEndedSignIn(long state, long& status);
  // What follows an ended sign-in, from the node's pending retry and the
  // tip setting; `frameVisible` whether the tip may show.
  SignInReaction ReactionTo(long status, bool frameVisible);

  bool CleanedUp() const { return m_cleanedUp; }
  // The node drops what it has pending; once, whoever asks first.
  void CleanUp();
  // The end of the session's form: the node signs out (or stops signing
  // in) for at most `boundMs`, dispatching this thread's messages, which
  // carry its reports; then it is left to the application's shutdown.
  void CleanUpWithin(DWORD boundMs);

 private:
  AccountHost& m_host;
  bool m_cleanedUp = false;
};

}  // namespace tovemo
