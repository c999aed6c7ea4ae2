/*
 * Starts joinable and unjoinable threads through KEL_StartThread and hands the thread object to
 * the caller, or throws if the start fails.
 */
#include "kelhelpers/threads.h"

namespace KEL {

qvIThread* StartJoinableThread(qvIRunnable* runnable) {
  qvIThread* thread = nullptr;
  // The 0 is the stack size and selects the default.
  CheckResult(KEL_StartThread(&thread, runnable, 0, KEL_JOINABLE_THREAD, KEL_PRIORITY_NORMAL, KEL_GLOBAL_THREAD));
  return thread;
}

qvIThread* StartPoolThread(qvIRunnable* runnable, uint32 stackSize, uint32 priority, uint32 scope) {
  qvIThread* thread = nullptr;
  CheckResult(KEL_StartThread(&thread, runnable, stackSize, KEL_UNJOINABLE_THREAD, priority, scope));
  return thread;
}

}  // namespace KEL
