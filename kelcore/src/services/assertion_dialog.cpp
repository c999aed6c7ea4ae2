/*
 * Finds the dialog program's path beside a loaded module and runs it as a child process, blocking
 * the caller until it exits so that its exit code can serve as the answer.
 */
#include "services/assertion_dialog.h"

#include <windows.h>

#include "process/command_line.h"
#include "runtime/boundary.h"

namespace kelcore {

namespace {

std::wstring ModuleFolder(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    // A return equal to the buffer size means the path was cut off, so the buffer doubles and the
    // call is repeated: 260, then 520 characters, and so on.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring NativeToWide(const char* text) {
  // The length -1 makes the count include the terminator, so "abc" gives 4 units and the resize
  // below brings the string back to 3.
  int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], units);
  wide.resize(static_cast<size_t>(units - 1));
  return wide;
}

}  // namespace

std::wstring AssertionDialogPath() {
  HMODULE framework = GetModuleHandleW(L"corix.dll");
  // A null handle, when that module is not loaded, makes GetModuleFileNameW name the running
  // program.
  return ModuleFolder(framework) + L"assertbox.exe";
}

int32 RunAssertionDialog(const std::wstring& path, const char* text) {
  try {
    std::wstring line;
    AppendArgument(line, path.c_str(), true);
    AppendArgument(line, NativeToWide(text ? text : "").c_str(), true);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // The application name keeps CreateProcess from searching for the program.
    if (!CreateProcessW(path.c_str(), &line[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &process)) {
      return kAssertionNoDialog;
    }
    CloseHandle(process.hThread);
    DWORD code = 0;
    bool answered = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return answered ? static_cast<int32>(code) : kAssertionNoDialog;
  } catch (...) {
    ReportException("starting the assertion dialog");
    return kAssertionNoDialog;
  }
}

}  // namespace kelcore
