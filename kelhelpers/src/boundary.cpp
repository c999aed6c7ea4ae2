#include "kelhelpers/boundary.h"

#include <cstring>
#include <mutex>

namespace KEL {

namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// The runtime frees its log modules when it shuts down and may start again
// in the same process: no module is kept; a failure makes its own. The
// runtime's list of modules takes no lock of its own.
KEL_LogModule* ModuleNamed(const char* module) {
  std::lock_guard<std::mutex> hold(TableLock());
  return KEL_LogCreateModule(module);
}

// Whether `where` has not yet logged `code`; past the table's room a place
// stays silent rather than flooding the log.
bool FirstOfItsKind(const char* where, qvresult code) {
  constexpr int kKinds = 64;
  static const char* places[kKinds] = {};
  static qvresult codes[kKinds] = {};
  std::lock_guard<std::mutex> hold(TableLock());
  for (int i = 0; i < kKinds; ++i) {
    if (!places[i]) {
      places[i] = where;
      codes[i] = code;
      return true;
    }
    if (codes[i] == code && std::strcmp(places[i], where) == 0) return false;
  }
  return false;
}

constexpr int32 kErrorLevel = 2;

void Log(const char* module, const char* where, qvresult code) {
  KEL_LogModule* log = ModuleNamed(module);
  if (log && log->level >= kErrorLevel) {
    KEL_LogPrint("%s: %s failed (0x%08X)\n", module, where, static_cast<unsigned>(code));
  }
}

}  // namespace

qvresult ReportException(const char* module, const char* where) noexcept {
  const qvresult code = ResultFromException();
  try {
    Log(module, where, code);
  } catch (...) {
    // The log itself failed (a lock): the code still goes back.
  }
  return code;
}

qvresult ReportExceptionOnce(const char* module, const char* where) noexcept {
  const qvresult code = ResultFromException();
  try {
    if (FirstOfItsKind(where, code)) Log(module, where, code);
  } catch (...) {
  }
  return code;
}

}  // namespace KEL
