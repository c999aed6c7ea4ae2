// The log line of a catch-all that cannot hand its failure on (a thread's
// start routine, a destructor, a callback whose result nobody reads, a
// function answering only yes or no): "<module>: <where> failed (0x8007000E)"
// in the framework log module named `module`, at the error level
// (NSPR_LOG_MODULES=<module>:2 with NSPR_LOG_FILE).
#pragma once

#include "kelhelpers/errors.h"

namespace KEL {

// Inside a catch block: logs the exception in flight and returns its result
// code (ResultFromException's).
qvresult LogCaughtFailure(const char* module, const char* where) noexcept;

// The same for a catch-all in a loop: each place logs each code once.
qvresult LogCaughtFailureOnce(const char* module, const char* where) noexcept;

}  // namespace KEL
