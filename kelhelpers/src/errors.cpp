/*
 * Throws the layer's exceptions and maps the one in flight back to a result code.
 */
#include "kelhelpers/errors.h"

#include <new>

namespace KEL {

void ThrowComError(qvresult code) { throw ComError(code); }

void ThrowFailure() { ThrowComError(KEL_E_FAIL); }

void ThrowBadAlloc() { throw std::bad_alloc(); }

void ThrowInvalidArg() { ThrowComError(KEL_E_INVALIDARG); }

namespace {
qvresult FailureOnly(qvresult code) { return KEL_FAILED(code) ? code : KEL_E_FAIL; }
}  // namespace

qvresult ResultFromException() noexcept {
  // A bare throw with nothing in flight would end the process through std::terminate.
  if (!std::current_exception()) return KEL_E_FAIL;
  try {
    throw;
  } catch (const ComError& e) {
    // ComError is itself a std::exception, so its handler must come before that one or the code
    // would be lost.
    return FailureOnly(e.Code());
  } catch (const std::bad_alloc&) {
    return KEL_E_OUTOFMEMORY;
  } catch (const std::exception&) {
    return KEL_E_FAIL;
  } catch (unsigned int value) {
    return FailureOnly(static_cast<qvresult>(value));
  } catch (ComResult result) {
    return result.m_code;
  } catch (...) {
    return KEL_E_FAIL;
  }
}

}  // namespace KEL
