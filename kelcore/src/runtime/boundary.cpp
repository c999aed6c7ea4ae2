#include "runtime/boundary.h"

#include <cstring>
#include <new>

#include "kel/runtime.h"
#include "runtime/spin_hold.h"

namespace kelcore {

qvresult ResultOfException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return KEL_E_OUTOFMEMORY;
  } catch (...) {
    return KEL_E_FAIL;
  }
}

namespace {

// The runtime frees its log modules when it shuts down and may start again
// in the same process: no module is kept; a failure makes its own. The
// runtime's list of modules takes no lock of its own.
void Log(const char* where, qvresult code) noexcept {
  static int32 word = 0;
  KEL_LogModule* log;
  {
    SpinHold hold(&word);
    log = KEL_LogCreateModule("kelcore");
  }
  if (log && log->level >= 2) KEL_LogPrint("kelcore: %s failed (0x%08X)\n", where, static_cast<unsigned>(code));
}

// Whether `where` has not yet logged `code`. The places are string
// literals; past the table's room a place stays silent rather than flood.
bool FirstOfItsKind(const char* where, qvresult code) noexcept {
  static const char* places[32] = {};
  static qvresult codes[32] = {};
  static int32 word = 0;
  SpinHold hold(&word);
  for (int i = 0; i < 32; ++i) {
    if (!places[i]) {
      places[i] = where;
      codes[i] = code;
      return true;
    }
    if (codes[i] == code && std::strcmp(places[i], where) == 0) return false;
  }
  return false;
}

}  // namespace

qvresult ReportException(const char* where) noexcept {
  const qvresult code = ResultOfException();
  Log(where, code);
  return code;
}

qvresult ReportExceptionOnce(const char* where) noexcept {
  const qvresult code = ResultOfException();
  if (FirstOfItsKind(where, code)) Log(where, code);
  return code;
}

}  // namespace kelcore
