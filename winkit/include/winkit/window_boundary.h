// The last line of every window and dialog procedure: a C++ exception that
// reached user32 would end the process, so the procedures catch everything,
// log it with the window's message and answer a failure value.
#pragma once

#include <windows.h>

namespace winkit {

// Logs the exception in flight (called inside a catch block) for a message
// of a window and counts it.
void ReportHandlerFailure(HWND window, UINT message) noexcept;

// Logs the exception in flight (inside a catch block) of a catch-all that
// cannot hand it on, "<what> failed (0x8007000E)" (`what` begins with the
// module's name), and returns its code. A place that a loop reaches again and again passes its own `once`
// flag and logs its first failure only.
HRESULT ReportCaughtFailure(const wchar_t* what, LONG* once = nullptr) noexcept;

// Handler failures seen by this binary so far (for diagnostics and tests).
LONG HandlerFailureCount() noexcept;

}  // namespace winkit
