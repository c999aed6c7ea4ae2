// The log line of a kelcore catch-all that cannot hand its failure on (a
// thread's runnable, a timer's callback, an event's handler, a function
// answering only yes or no): "kelcore: <where> failed (0x8007000E)" in the
// log module "kelcore" at the error level (NSPR_LOG_MODULES=kelcore:2).
#pragma once

#include "kel/results.h"

namespace kel {

// Inside a catch block: logs the exception in flight (0x8007000E for
// std::bad_alloc, else 0x80004005) and returns that code.
qvresult LogCaughtFailure(const char* where) noexcept;

// The same for a catch-all that a loop can reach again and again: each place
// logs each code once.
qvresult LogCaughtFailureOnce(const char* where) noexcept;

}  // namespace kel
