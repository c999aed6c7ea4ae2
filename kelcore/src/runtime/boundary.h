// The boundary of kelcore's own interface methods, exports and callbacks:
// no exception escapes into the caller's frame. The library sits below the
// component helper layer, so it keeps this small form of its own:
// std::bad_alloc gives 0x8007000E, anything else 0x80004005.
//
// A catch-all that cannot hand its failure on (a thread's runnable, a
// timer's callback, an event's handler, a function answering only yes or
// no) reports it: "kelcore: <where> failed (0x8007000E)" in the log module
// "kelcore" at the error level (NSPR_LOG_MODULES=kelcore:2).
#pragma once

#include "kel/results.h"

namespace kelcore {

// Inside a catch block: the code of the exception in flight.
qvresult ResultOfException() noexcept;

// Runs a body that returns a result code and turns any exception into one.
template <class Body>
qvresult Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return ResultOfException();
  }
}

// Inside a catch block: logs the exception in flight and returns its code.
qvresult ReportException(const char* where) noexcept;

// The same for a catch-all that a loop can reach again and again: each place
// logs each code once.
qvresult ReportExceptionOnce(const char* where) noexcept;

}  // namespace kelcore
