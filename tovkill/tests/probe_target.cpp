// A stand-in of the running main program for the stop utility's tests: it
// holds the single-instance mutex and a top-level window that answers the
// instance probe. Command line: <ready event> <answer|wrong|hung|foreign> <linger ms>
//   answer  the window answers the probe with the agreed value
//   wrong   it answers another value
//   hung    its thread does not take messages for 3 s after start
//   foreign another program's window (not the main frame's class) that
//           would answer, but ends with 5 when it is probed at all
// After WM_CLOSE the process lingers <linger ms>, then exits with 7; without
// WM_CLOSE it exits with 3 after 10 s.
#include <windows.h>
#include <shellapi.h>

#include <stdlib.h>
#include <wchar.h>

#include "instance_probe.h"

namespace {

bool g_answer = true;
bool g_foreign = false;

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInstanceProbeMessage) {
    if (g_foreign) PostQuitMessage(5);
    return g_answer ? kInstanceProbeAck : kInstanceProbeAck + 1;
  }
  if (message == WM_CLOSE) {
    PostQuitMessage(7);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 4) return 2;
  const wchar_t* mode = argv[2];
  g_answer = wcscmp(mode, L"wrong") != 0;
  g_foreign = wcscmp(mode, L"foreign") == 0;
  const DWORD linger = static_cast<DWORD>(_wtoi(argv[3]));

  HANDLE mutex = CreateMutexW(nullptr, FALSE, TOVEMO_INSTANCE_MUTEX);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &TargetProc;
  wc.hInstance = instance;
  wc.lpszClassName = g_foreign ? L"TovkillForeignWindow" : L"TovemoMainFrameWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"probe target", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, instance, nullptr);
  if (!mutex || !window) return 2;
  SetTimer(window, 1, 10000, nullptr);

  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  if (ready) SetEvent(ready);
  if (wcscmp(mode, L"hung") == 0) Sleep(3000);

  MSG msg;
  int code = 3;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) break;
    DispatchMessageW(&msg);
  }
  if (msg.message == WM_QUIT) code = static_cast<int>(msg.wParam);
  if (code == 7) Sleep(linger);
  return code;
}
