// Exports that make, start and find thread objects.
#include "kel/results.h"
#include "threads/thread_object.h"

// Exports that hand out thread objects, each carrying a reference for the caller, by way of the
// functions in thread_object.cpp and the main thread record.
KEL_API(qvresult) KEL_NewThread(qvIThread** out) { return kelcore::NewThreadObject(out); }

KEL_API(qvresult) KEL_StartThread(qvIThread** out, qvIRunnable* runnable, uint32 stackSize,
                                  uint32 state, uint32 priority, uint32 scope) {
  if (!out) return KEL_E_POINTER;
  qvIThread* thread = nullptr;
  qvresult rv = kelcore::NewThreadObject(&thread);
  if (KEL_FAILED(rv)) return rv;
  // Init takes priority, scope, state, while this export takes state, priority, scope; all are
  // uint32, so a mix-up would compile.
  rv = thread->Init(runnable, stackSize, priority, scope, state);
  if (KEL_FAILED(rv)) {
    thread->Release();
    return rv;
  }
  *out = thread;
  return KEL_OK;
}

KEL_API(qvresult) KEL_GetCurrentIThread(qvIThread** out) { return kelcore::GetCurrentThreadObject(out); }

KEL_API(qvresult) KEL_GetIThread(KEL_RuntimeThread* thread, qvIThread** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // Checked first because the current thread can be given an object on demand.
  if (thread && thread == KEL_GetCurrentThread()) return kelcore::GetCurrentThreadObject(out);
  // Another thread's object can only be had when it is the main thread's.
  if (thread && thread == kelcore::MainRuntimeThread()) return KEL_GetMainThread(out);
  return KEL_E_FAIL;
}
