// The boundary of the component implementations: no exception leaves an
// interface method, an export, a callback or a thread's start routine.
//
//   qvresult Thing::Open(qvIFile* file) {
//     return KEL::Guarded([&] { ... });         // a failure thrown inside becomes its code
//   }
//   catch (...) { KEL::ReportException("repos", "closing a transaction"); }
//
// A catch-all that cannot hand its failure on (a destructor, a callback
// whose result nobody reads, a function answering only yes or no) reports
// it: "<module>: <where> failed (0x8007000E)" in the framework log module
// named `module`, at the error level (NSPR_LOG_MODULES=<module>:2 with
// NSPR_LOG_FILE).
#pragma once

#include <type_traits>
#include <utility>

#include "kelhelpers/errors.h"

namespace KEL {

// Inside a catch block: logs the exception in flight and returns its result
// code (ResultFromException's).
qvresult ReportException(const char* module, const char* where) noexcept;

// The same for a catch-all in a loop: each place logs each code once.
qvresult ReportExceptionOnce(const char* module, const char* where) noexcept;

namespace internal {
// A body's result: KEL_OK for one that returns nothing.
template <class Body>
qvresult ResultOfBody(Body&& body) {
  if constexpr (std::is_void_v<decltype(std::forward<Body>(body)())>) {
    std::forward<Body>(body)();
    return KEL_OK;
  } else {
    return std::forward<Body>(body)();
  }
}
}  // namespace internal

// Runs `body`: a body returning nothing gives KEL_OK, one returning a result
// code gives that code, and a thrown failure gives ResultFromException's.
template <class Body>
qvresult Guarded(Body&& body) noexcept {
  try {
    return internal::ResultOfBody(std::forward<Body>(body));
  } catch (...) {
    return ResultFromException();
  }
}

// The body of a thread's start routine (a runnable's Run, a native thread's
// main): as Guarded, and a thrown failure is reported too, since nobody
// reads a thread's result.
template <class Body>
qvresult GuardedThreadMain(const char* module, const char* where, Body&& body) noexcept {
  try {
    return internal::ResultOfBody(std::forward<Body>(body));
  } catch (...) {
    return ReportException(module, where);
  }
}

}  // namespace KEL
