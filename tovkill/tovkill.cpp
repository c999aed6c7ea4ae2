// tovkill: closes a running main program and waits until its process has
// ended, with a small waiting window meanwhile. Only kernel32 and user32:
// no runtime library, so there is no C++ runtime here and no exception.
// Every failure ends the program quietly with exit code 0.
#include <windows.h>

#include "instance_probe.h"

namespace {

const int kWaitDialog = 101;
const UINT_PTR kStartTimer = 1;
const UINT kStartDelayMs = 100;

HANDLE g_process = nullptr;  // the main program, opened for SYNCHRONIZE

BOOL CALLBACK FindMainWindow(HWND window, LPARAM found) {
  // Only the main frame's class is asked: to other programs the message
  // may mean something else.
  wchar_t name[64];  // no initialiser: there is no memset here
  if (!GetClassNameW(window, name, 64) || lstrcmpW(name, L"TovemoMainFrameWindow") != 0) return TRUE;
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(window, kInstanceProbeMessage, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                          kInstanceProbeTimeoutMs, &answer) &&
      answer == kInstanceProbeAck) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CentreOverParent(HWND dialog) {
  HWND parent = GetParent(dialog);
  if (!parent) parent = GetDesktopWindow();
  RECT outer, own;
  if (!GetWindowRect(parent, &outer) || !GetWindowRect(dialog, &own)) return;
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  const int x = outer.left + ((outer.right - outer.left) - width) / 2;
  const int y = outer.top + ((outer.bottom - outer.top) - height) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Waits for the process while the dialog stays responsive.
void WaitForProcess() {
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &g_process, FALSE, INFINITE, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return;
    if (woken != WAIT_OBJECT_0 + 1) return;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      const bool wide = IsWindowUnicode(msg.hwnd) != FALSE;
      const BOOL taken = wide ? GetMessageW(&msg, nullptr, 0, 0) : GetMessageA(&msg, nullptr, 0, 0);
      if (taken != -1) {
        TranslateMessage(&msg);
        if (wide)
          DispatchMessageW(&msg);
        else
          DispatchMessageA(&msg);
      }
      if (WaitForSingleObject(g_process, 0) == WAIT_OBJECT_0) return;
    }
  }
}

INT_PTR CALLBACK WaitDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CentreOverParent(dialog);
      SetTimer(dialog, kStartTimer, kStartDelayMs, nullptr);
      return TRUE;
    case WM_COMMAND:  // Escape and Enter do not close the window
      return TRUE;
    case WM_TIMER:
      KillTimer(dialog, kStartTimer);
      WaitForProcess();
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

void Run() {
  // Unless the mutex already exists (or belongs to another user), nothing runs.
  CreateMutexW(nullptr, FALSE, TOVEMO_INSTANCE_MUTEX);  // kept until the process ends
  const DWORD error = GetLastError();
  if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) return;

  HWND mainWindow = nullptr;
  EnumWindows(&FindMainWindow, reinterpret_cast<LPARAM>(&mainWindow));
  if (!mainWindow) return;
  // Opened before the close: once the process has gone its id may name
  // another one.
  DWORD processId = 0;
  if (!GetWindowThreadProcessId(mainWindow, &processId) || !processId) return;
  g_process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!g_process) return;
  PostMessageW(mainWindow, WM_CLOSE, 0, 0);
  if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kWaitDialog), nullptr, &WaitDialogProc, 0) ==
      -1)
    WaitForSingleObject(g_process, INFINITE);
  CloseHandle(g_process);
  g_process = nullptr;
}

}  // namespace

// The entry point (no runtime start-up code runs before it).
extern "C" void WINAPI TovkillMain() {
  Run();
  ExitProcess(0);
}
