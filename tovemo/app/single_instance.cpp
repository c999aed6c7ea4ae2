#include "single_instance.h"

#include <cwchar>

#include "instance_probe.h"

namespace tovemo {
namespace {

const wchar_t kMainFrameClass[] = L"TovemoMainFrameWindow";

BOOL CALLBACK ProbeWindow(HWND window, LPARAM found) {
  // Only our own main frame is asked: other programs' windows may give the
  // message another meaning.
  wchar_t name[64] = {};
  if (!GetClassNameW(window, name, 64) || std::wcscmp(name, kMainFrameClass) != 0) return TRUE;
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(window, kInstanceProbeMessage, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kInstanceProbeTimeoutMs,
                          &answer) &&
      answer == kInstanceProbeAck) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool IsFirstInstance() {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, TOVEMO_INSTANCE_MUTEX);
  const DWORD error = GetLastError();
  static_cast<void>(mutex);  // held until the process ends
  return error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED;
}

HWND BringRunningInstanceForward() {
  HWND found = nullptr;
  EnumWindows(&ProbeWindow, reinterpret_cast<LPARAM>(&found));
  if (!found) return nullptr;
  // This start has the foreground; the running instance may take it only
  // when given it, and then restores itself.
  DWORD process = 0;
  if (GetWindowThreadProcessId(found, &process) && process) AllowSetForegroundWindow(process);
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(found, kInstanceProbeMessage, kInstanceProbeRestore, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                      kInstanceRestoreTimeoutMs, &answer);
  if (IsIconic(found) || !IsWindowVisible(found)) ShowWindow(found, SW_RESTORE);
  SetForegroundWindow(found);
  return found;
}

}  // namespace tovemo
