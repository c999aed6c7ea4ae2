// What the main frame does when a sign-in has ended, as a plain rule over
// the status and what the frame knows, so it reads (and is tested) apart
// from the window.
#pragma once

namespace tovemo {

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

}  // namespace tovemo
