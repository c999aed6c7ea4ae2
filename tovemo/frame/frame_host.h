// What the main frame needs of the running program beyond what the account
// windows take: the version texts for About and the update offer, and what
// the hosted views get from the application. The application implements
// it; the host must outlive the frame's window.
#pragma once

#include <stdint.h>

#include <string>

#include "account_host.h"

namespace tovemo {

class ViewEnvironment;

class FrameHost : public AccountHost {
 public:
  // The long version text of the About dialog.
  virtual std::wstring LongVersionText() = 0;
  // The program's own version packed as an IVersion value, compared with
  // what the version check finds.
  virtual uint32_t OwnVersion() = 0;
  // What the navigator's hosted view takes from the application; null lets
  // the navigator use the host's repository and the resource module.
  virtual ViewEnvironment* Views() = 0;
  // The session ends and the process may be ended any moment after: what
  // must survive it (settings, repository) is written and closed now.
  virtual void EndSession() = 0;
};

}  // namespace tovemo
