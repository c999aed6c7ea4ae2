/*
 * Turns exceptions caught at the library's boundaries into HRESULTs and writes them to the
 * debugger output. The report functions work on the current exception, so they must be called from
 * a catch block.
 */
#include "winkit/window_boundary.h"

#include <stdio.h>

#include "winkit/com_boundary.h"

namespace winkit {

namespace {

LONG g_failures = 0;

// The one line every report writes: "<what> failed (0x8007000E)".
void Write(const wchar_t* what, HRESULT hr) noexcept {
  wchar_t text[192] = {};
  _snwprintf(text, 191, L"%ls failed (0x%08lX)\n", what, static_cast<unsigned long>(hr));
  OutputDebugStringW(text);
}

}  // namespace

void ReportHandlerFailure(HWND window, UINT message) noexcept {
  HRESULT hr = ResultOfCurrentException();
  InterlockedIncrement(&g_failures);
  wchar_t what[96];
  wsprintfW(what, L"winkit: handler of message 0x%04X of window 0x%08lX", message,
            static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)));
  Write(what, hr);
}

HRESULT ReportCaughtFailure(const wchar_t* what, LONG* once) noexcept {
  HRESULT hr = ResultOfCurrentException();
  // The exchange lets only the first failure through to Write; later ones just return their
  // result.
  if (once && InterlockedExchange(once, 1) != 0) return hr;
  Write(what, hr);
  return hr;
}

// Comparing and exchanging 0 with 0 reads the counter atomically without changing it.
LONG HandlerFailureCount() noexcept { return InterlockedCompareExchange(&g_failures, 0, 0); }

}  // namespace winkit
