/*
 * Creates the log module on first use and shares it afterwards.
 */
#include "net_log.h"

namespace net {

KEL_LogModule* NetLog() {
  static KEL_LogModule* module = KEL_LogCreateModule("net");
  return module;
}

}  // namespace net
