// The recorded main thread and its exports.
#include <mutex>

#include "kel/results.h"
#include "threads/thread_object.h"

namespace {
// Records the first thread that asks to be the main one, as a thread object and its runtime
// handle. One lock guards both, so they are set and cleared together. Later requests fail until
// ReleaseMainThread empties the record.
std::mutex& RecordLock() {
  static std::mutex* lock = new std::mutex;  // lives as long as the process
  return *lock;
}

qvIThread* g_mainThread = nullptr;  // one reference
KEL_RuntimeThread* g_mainRuntimeThread = nullptr;
}  // namespace

namespace kelcore {

qvresult SetMainThread() {
  qvIThread* current = nullptr;
  qvresult rv = GetCurrentThreadObject(&current);
  if (KEL_FAILED(rv)) return KEL_E_FAIL;
  KEL_RuntimeThread* runtimeThread = nullptr;
  current->GetRuntimeThread(&runtimeThread);
  {
    std::lock_guard<std::mutex> hold(RecordLock());
    if (!g_mainThread) {
      g_mainThread = current;
      g_mainRuntimeThread = runtimeThread;
      return KEL_OK;
    }
  }
  // Only a successful recording keeps the reference from GetCurrentThreadObject; here it must be
  // given back.
  current->Release();
  return KEL_E_FAIL;
}

KEL_RuntimeThread* MainRuntimeThread() {
  std::lock_guard<std::mutex> hold(RecordLock());
  return g_mainRuntimeThread;
}

void ReleaseMainThread() {
  qvIThread* mainThread;
  KEL_RuntimeThread* runtimeThread;
  {
    std::lock_guard<std::mutex> hold(RecordLock());
    mainThread = g_mainThread;
    runtimeThread = g_mainRuntimeThread;
    g_mainThread = nullptr;
    g_mainRuntimeThread = nullptr;
  }
  if (!mainThread) return;
  // The slot can only be emptied from its own thread. The record's reference is dropped last, so
  // the object outlives this step.
  if (runtimeThread == KEL_GetCurrentThread()) ClearCurrentThreadSlot();
  mainThread->Release();
}

}  // namespace kelcore

KEL_API(qvresult) KEL_SetMainThread(void) { return kelcore::SetMainThread(); }

KEL_API(qvresult) KEL_GetMainThread(qvIThread** out) {
  if (!out) return KEL_E_POINTER;
  std::lock_guard<std::mutex> hold(RecordLock());
  if (!g_mainThread) return KEL_E_FAIL;
  // Taken under the lock, so ReleaseMainThread cannot drop the record's reference in between.
  g_mainThread->AddRef();
  *out = g_mainThread;
  return KEL_OK;
}

KEL_API(int32) KEL_IsMainThread(void) {
  KEL_RuntimeThread* mainThread = kelcore::MainRuntimeThread();
  // With no main thread recorded, every caller gets 1.
  return !mainThread || mainThread == KEL_GetCurrentThread() ? 1 : 0;
}
