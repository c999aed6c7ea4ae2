// The node's log: the framework log module "net" (NSPR_LOG_MODULES=net:4
// shows requests and reports). Nothing secret is ever passed to it.
#pragma once

#include "kelcore.h"

namespace net {

KEL_LogModule* NetLog();

}  // namespace net

#define NET_LOG(minimum, ...)                                            \
  do {                                                                   \
    KEL_LogModule* netLogModule = ::net::NetLog();                       \
    if (netLogModule && netLogModule->level >= (minimum)) KEL_LogPrint(__VA_ARGS__); \
  } while (0)

// The runtime's log levels.
#define NET_LOG_WARNING 3
#define NET_LOG_DEBUG 4
