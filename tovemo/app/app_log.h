// The main program's log module "tovemo" (NSPR_LOG_MODULES=tovemo:4 with
// NSPR_LOG_FILE): what the start-up shows, for whoever diagnoses it.
#pragma once

#include "kelcore.h"

namespace tovemo {

KEL_LogModule* AppLog();
inline bool AppLogOn(int level) { return AppLog() && AppLog()->level >= level; }
constexpr int kLogDebug = 4;

}  // namespace tovemo
