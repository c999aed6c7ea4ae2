// A first instance of the main program for the second-start test: it holds
// the single-instance mutex and a main-frame window that acknowledges the
// probe, started hidden or minimised; beside it a window of another class
// that acknowledges too and counts the probes it gets.
// Command line: <ready event> <hidden|minimised>. It exits after WM_CLOSE
// of its frame with 10 + the decoy's probe count, or with 3 after 20 s.
#include <windows.h>
#include <shellapi.h>

#include <wchar.h>

#include "instance_probe.h"

namespace {

int g_decoyProbes = 0;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInstanceProbeMessage) return kInstanceProbeAck;
  if (message == WM_CLOSE) {
    PostQuitMessage(10 + g_decoyProbes);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK DecoyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInstanceProbeMessage) {
    ++g_decoyProbes;
    return kInstanceProbeAck;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND Make(HINSTANCE instance, const wchar_t* className, WNDPROC proc, const wchar_t* title) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 20, 20, 300, 200, nullptr, nullptr, instance,
                         nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3) return 2;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, TOVEMO_INSTANCE_MUTEX);
  HWND decoy = Make(instance, L"TovemoStandInDecoyWindow", &DecoyProc, L"decoy");
  HWND frame = Make(instance, L"TovemoMainFrameWindow", &FrameProc, L"stand-in main frame");
  if (!mutex || !frame || !decoy) return 2;
  ShowWindow(decoy, SW_SHOWNOACTIVATE);
  if (wcscmp(argv[2], L"minimised") == 0) ShowWindow(frame, SW_SHOWMINNOACTIVE);
  SetTimer(frame, 1, 20000, nullptr);

  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  if (ready) SetEvent(ready);

  MSG msg;
  int code = 3;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == frame) break;
    DispatchMessageW(&msg);
  }
  if (msg.message == WM_QUIT) code = static_cast<int>(msg.wParam);
  return code;
}
