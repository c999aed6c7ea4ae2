/*
 * Makes the log module on first use and keeps it.
 */
#include "app_log.h"

namespace tovemo {

KEL_LogModule* AppLog() {
  static KEL_LogModule* module = KEL_LogCreateModule("tovemo");
  return module;
}

}  // namespace tovemo
