#include "sign_in_flow.h"

#include "status_texts.h"
#include "ui/exports.h"

namespace tovemo {

SignInReaction ReactionToSignIn(long status, bool reconnectPending, bool offersTip) {
  if (status == _NodeSignIn_Success) return offersTip ? SignInReaction::kWebAddressTip : SignInReaction::kNothing;
  if (status == _NodeSignIn_BadUser) return SignInReaction::kSignInSheet;
  if (reconnectPending) return SignInReaction::kNothing;  // the net bar tells the user
  if (status == _NodeSignIn_TooManyAttempts) return SignInReaction::kSignInSheet;
  return HasSignInStatusText(status) ? SignInReaction::kStatusMessage : SignInReaction::kNothing;
}

}  // namespace tovemo
