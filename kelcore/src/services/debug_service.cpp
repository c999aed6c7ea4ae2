// qvDebug: assertions, warnings, breaks and aborts, printed to the standard
// error stream (and the log module "qvDebug" at level 4). A break stops only
// in an attached debugger: without one DebugBreak would end the process.
#include "services/debug_service.h"

#include <prenv.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "components/generic_constructor.h"
#include "runtime/object_support.h"
#include "services/assertion_dialog.h"

namespace kelcore {

namespace {

constexpr uint32 kMaxLine = 1000;  // 999 characters and the terminator
constexpr int kLogLevel = 4;

// What an assertion does unless CORIX_DEBUG_BREAK is "warn".
enum DialogMode { kBreakInDebugger = 1, kAskDialog = 2 };

KEL_LogModule* DebugLog() {
  static KEL_LogModule* const module = KEL_LogCreateModule("qvDebug");
  return module;
}

// Reads the variable once and keeps the answer for the life of the process. Unset or "1" gives
// kAskDialog; any other value, such as "0", gives kBreakInDebugger.
DialogMode CurrentDialogMode() {
  static const DialogMode mode = [] {
    const char* value = PR_GetEnv("CORIX_DEBUG_DLG");
    return value && std::strcmp(value, "1") != 0 ? kBreakInDebugger : kAskDialog;
  }();
  return mode;
}

bool DebuggerAttached() {
  typedef BOOL(WINAPI * IsDebuggerPresentProc)();
  HMODULE kernel = GetModuleHandleW(L"Kernel32.dll");
  auto isPresent = kernel ? reinterpret_cast<IsDebuggerPresentProc>(
                                reinterpret_cast<void*>(GetProcAddress(kernel, "IsDebuggerPresent")))
                          : nullptr;
  return isPresent && isPresent();
}

void PrintLine(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
}

class DebugService final : public qvIDebug {
  KEL_DECL_ATOMIC_REFCOUNT(DebugService)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIDebug>(this));
  }

  // The message is logged and printed before anything that can stop or end the process, so it is
  // not lost. What follows is chosen in order: the "warn" setting, a break in an attached
  // debugger, then the dialog's answer.
  KEL_METHOD Assertion(const char* text, const char* expression, const char* file, int32 line) override {
    char message[kMaxLine];
    KEL_snprintf(message, sizeof(message), "###!!! ASSERTION: %s: '%s', file %s, line %d", text, expression,
                 file, line);
    KEL_LogModule* log = DebugLog();
    // Passed as an argument and not as the format, so a percent sign in the asserted expression is
    // printed as it is.
    if (log && log->level >= kLogLevel) KEL_LogPrint("%s", message);
    KEL_LogFlush();
    PrintLine(message);

    // Read at each assertion, unlike the dialog mode, so a change made while the process runs
    // takes effect.
    const char* breakSetting = PR_GetEnv("CORIX_DEBUG_BREAK");
    if (breakSetting && std::strcmp(breakSetting, "warn") == 0) return KEL_OK;

    // Without a debugger this mode goes on to the dialog as well.
    if (CurrentDialogMode() == kBreakInDebugger && DebuggerAttached()) return Break(file, line);

    int32 answer = RunAssertionDialog(AssertionDialogPath(), message);
    if (answer == kAssertionAbort) {
      std::raise(SIGABRT);
      // Reached when a SIGABRT handler returns; the process must still end.
      _exit(kAssertionAbort);
    }
    if (answer == kAssertionIgnore || answer == kAssertionNoDialog) return KEL_OK;
    // Any answer other than abort, ignore or no dialog leads to a break.
    return Break(file, line);
  }

  KEL_METHOD Warning(const char* text, const char* file, int32 line) override {
    char message[kMaxLine];
    KEL_snprintf(message, sizeof(message), "WARNING: %s, file %s, line %d", text, file, line);
    PrintLine(message);
    return KEL_OK;
  }

  KEL_METHOD Break(const char* file, int32 line) override {
    KEL_LogFlush();
    char message[kMaxLine];
    KEL_snprintf(message, sizeof(message), "Break: at file %s, line %d", file, line);
    PrintLine(message);
    if (DebuggerAttached()) DebugBreak();
    return KEL_OK;
  }

  // TerminateProcess ends the process without running exit handlers or static destructors, so the
  // log and stderr are flushed by hand first.
  KEL_METHOD Abort(const char* file, int32 line) override {
    KEL_LogFlush();
    std::fprintf(stderr, "\a Abort\n");
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kAssertionAbort);
    return KEL_OK;
  }

 private:
  ~DebugService() = default;
};

}  // namespace

qvresult __cdecl DebugServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<DebugService>(outer, iid, out);
}

}  // namespace kelcore
