// The log: NSPR log modules, file and buffering.
#include <prlog.h>
#include <prprf.h>

#include <cstddef>

#include "kel/runtime.h"

static_assert(offsetof(KEL_LogModule, name) == offsetof(PRLogModuleInfo, name), "log module layout");
static_assert(offsetof(KEL_LogModule, level) == offsetof(PRLogModuleInfo, level), "log module layout");
static_assert(offsetof(KEL_LogModule, next) == offsetof(PRLogModuleInfo, next), "log module layout");
static_assert(sizeof(KEL_LogModule) == sizeof(PRLogModuleInfo), "log module layout");

KEL_API(KEL_LogModule*) KEL_LogCreateModule(const char* name) {
  return reinterpret_cast<KEL_LogModule*>(PR_NewLogModule(name));
}

KEL_API(int32) KEL_LogSetFile(const char* fileName) { return PR_SetLogFile(fileName) ? 1 : 0; }

KEL_API(void) KEL_LogSetBuffeSize(int32 size) { PR_SetLogBuffering(size); }

KEL_API(void) KEL_LogPrint(const char* format, ...) {
  // Formatted here because the runtime's log takes no argument list; the
  // runtime writes a long message whole rather than cutting it.
  va_list args;
  va_start(args, format);
  char* message = PR_vsmprintf(format, args);
  va_end(args);
  if (!message) return;
  PR_LogPrint("%s", message);
  PR_smprintf_free(message);
}

KEL_API(void) KEL_LogFlush(void) { PR_LogFlush(); }
