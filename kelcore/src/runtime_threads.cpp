// Raw runtime threads and thread-private data.
#include <prthread.h>

#include "kel/runtime.h"

namespace {
PRThread* Thr(KEL_RuntimeThread* t) { return reinterpret_cast<PRThread*>(t); }
}  // namespace

// The int32 arguments are cast to the runtime's enums unchecked, so they must already hold its
// numeric values. Null means that no thread was made.
KEL_API(KEL_RuntimeThread*) KEL_CreateThread(int32 type, KEL_ThreadStart start, void* arg,
                                             int32 priority, int32 scope, int32 state,
                                             uint32 stackSize) {
  return reinterpret_cast<KEL_RuntimeThread*>(
      PR_CreateThread(static_cast<PRThreadType>(type), start, arg,
                      static_cast<PRThreadPriority>(priority), static_cast<PRThreadScope>(scope),
                      static_cast<PRThreadState>(state), stackSize));
}

// Works only for a thread created joinable, and blocks until that thread ends; the handle must not
// be used afterwards.
KEL_API(KEL_Status) KEL_JoinThread(KEL_RuntimeThread* thread) { return PR_JoinThread(Thr(thread)); }

KEL_API(KEL_RuntimeThread*) KEL_GetCurrentThread(void) {
  return reinterpret_cast<KEL_RuntimeThread*>(PR_GetCurrentThread());
}

KEL_API(void) KEL_SetThreadPriority(KEL_RuntimeThread* thread, int32 priority) {
  PR_SetThreadPriority(Thr(thread), static_cast<PRThreadPriority>(priority));
}

KEL_API(int32) KEL_GetThreadPriority(KEL_RuntimeThread* thread) {
  return PR_GetThreadPriority(Thr(thread));
}

KEL_API(int32) KEL_GetThreadScope(KEL_RuntimeThread* thread) { return PR_GetThreadScope(Thr(thread)); }

KEL_API(int32) KEL_GetThreadType(KEL_RuntimeThread* thread) { return PR_GetThreadType(Thr(thread)); }

KEL_API(int32) KEL_GetThreadState(KEL_RuntimeThread* thread) { return PR_GetThreadState(Thr(thread)); }

// The argument is in interval ticks, so convert from milliseconds with KEL_MillisecondsToInterval
// first.
KEL_API(KEL_Status) KEL_Sleep(KEL_Interval ticks) { return PR_Sleep(ticks); }

KEL_API(KEL_Status) KEL_TSSCreate(uint32* index, KEL_TSSDestructor destructor) {
  PRUintn i = 0;
  PRStatus st = PR_NewThreadPrivateIndex(&i, destructor);
  // On failure *index keeps its old value, so the caller must check the status before using it.
  if (st == PR_SUCCESS) *index = i;
  return st;
}

// Replacing a non-null value runs the index's destructor on the old one, so do not free that value
// separately.
KEL_API(KEL_Status) KEL_TSSSet(uint32 index, void* value) { return PR_SetThreadPrivate(index, value); }

// Null both when this thread has never set a value and when it stored null.
KEL_API(void*) KEL_TSSGet(uint32 index) { return PR_GetThreadPrivate(index); }
