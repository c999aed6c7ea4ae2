#include "winkit/window_boundary.h"

#include <stdio.h>

#include "winkit/com_boundary.h"

namespace winkit {

namespace {
LONG g_failures = 0;
}

void ReportHandlerFailure(HWND window, UINT message) noexcept {
  HRESULT hr = ResultOfCurrentException();
  InterlockedIncrement(&g_failures);
  wchar_t text[128];
  wsprintfW(text, L"winkit: handler of message 0x%04X of window 0x%08lX failed (0x%08lX)\n", message,
            static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)), static_cast<unsigned long>(hr));
  OutputDebugStringW(text);
}

HRESULT ReportCaughtFailure(const wchar_t* what, LONG* once) noexcept {
  HRESULT hr = ResultOfCurrentException();
  if (once && InterlockedExchange(once, 1) != 0) return hr;
  wchar_t text[192] = {};
  _snwprintf(text, 191, L"%ls failed (0x%08lX)\n", what, static_cast<unsigned long>(hr));
  OutputDebugStringW(text);
  return hr;
}

LONG HandlerFailureCount() noexcept { return InterlockedCompareExchange(&g_failures, 0, 0); }

}  // namespace winkit
