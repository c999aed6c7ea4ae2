// The boundary of kelcore's own interface methods and exports: runs a body
// that returns a result code and turns any exception into one, so none
// escapes into the caller's frame.
#pragma once

#include <new>

#include "kel/results.h"

namespace kel {

template <class Body>
qvresult Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return KEL_E_OUTOFMEMORY;
  } catch (...) {
    return KEL_E_FAIL;
  }
}

}  // namespace kel
