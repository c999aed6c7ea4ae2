// Exceptions of the component implementations and their translation back to
// result codes. Inside an implementation every failure is thrown; every
// interface method has the shape
//
//   try { ... return KEL_OK; } catch (...) { return KEL::ResultFromException(); }
//
// so that no exception leaves it.
#pragma once

#include <exception>

#include "kelcore.h"

namespace KEL {

// A failure carrying its result code.
class ComError : public std::exception {
 public:
  explicit ComError(qvresult code) noexcept : m_code(code) {}
  const char* what() const noexcept override { return "ComError"; }
  qvresult Code() const noexcept { return m_code; }

 private:
  qvresult m_code;
};

// Misuse of a lock guard; its code is always 0x80004005.
class LockError : public ComError {
 public:
  LockError() noexcept : ComError(KEL_E_FAIL) {}
};

// A chosen result, success codes included, returned through the exception path.
struct ComResult {
  qvresult m_code;
};

[[noreturn]] void ThrowComError(qvresult code);
[[noreturn]] void ThrowFailure();     // 0x80004005
[[noreturn]] void ThrowBadAlloc();    // std::bad_alloc
[[noreturn]] void ThrowInvalidArg();  // 0x80070057

// Throws every failed result of a framework call; successes pass.
inline void CheckResult(qvresult rv) {
  if (KEL_FAILED(rv)) ThrowComError(rv);
}

// The result code for the exception in flight; called from a catch-all
// handler. KEL::ComError gives its code, std::bad_alloc 0x8007000E, another
// standard exception 0x80004005, a thrown unsigned value that is a failure
// code that code, KEL::ComResult its code. Whatever else is in flight, a
// ComError or unsigned value that is not a failure code included, gives
// 0x80004005: an exception never reports success and never escapes.
qvresult ResultFromException() noexcept;

// The pointer held by `slot`; a null one throws 0x80004003.
template <class T>
T* CheckedDeref(T* const& slot) {
  if (!slot) ThrowComError(KEL_E_POINTER);
  return slot;
}

// Releases and clears `slot`; returns Release's result, 0 for a null slot.
template <class T>
uint32 ReleaseAndClear(T*& slot) {
  if (!slot) return 0;
  T* object = slot;
  slot = nullptr;
  return object->Release();
}

}  // namespace KEL
