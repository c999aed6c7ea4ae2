// The last line at a COM boundary: inside a catch block, the result code of
// the exception in flight. Code that throws its own result types catches
// those first.
#pragma once

#include <windows.h>

#include <exception>
#include <new>

namespace winkit {

inline HRESULT ResultOfCurrentException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception&) {
    return E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace winkit
