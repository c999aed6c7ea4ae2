// Raw runtime threads and thread-private data.
#include <prerror.h>
#include <prthread.h>

#include <mutex>
#include <new>
#include <unordered_set>

#include "kel/runtime.h"

namespace {
// Wraps the NSPR thread calls, with handles that are PRThread pointers under another type. Most
// functions only cast and forward. Bound threads take a longer path: creation wraps their start
// function and records the handle, the scope query consults that record first, and the entry goes
// away on a successful join or, for an unjoinable thread, when its start function returns.
PRThread* Thr(KEL_RuntimeThread* t) { return reinterpret_cast<PRThread*>(t); }

// The runtime runs bound threads as plain global ones and reports them so;
// the threads created bound are remembered here until they are gone (joined,
// or ended when unjoinable) so their scope reads back as bound.
class BoundThreads {
 public:
  // Creates and records under the lock, so a quick unjoinable thread cannot
  // remove itself before it was added.
  template <class Create>
  PRThread* CreateAndAdd(Create create) {
    std::lock_guard<std::mutex> hold(m_lock);
    PRThread* t = create();
    if (t) m_threads.insert(t);
    return t;
  }
  // Erasing a handle that was never recorded does nothing, so KEL_JoinThread can call this for
  // threads of any scope.
  void Remove(PRThread* t) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_threads.erase(t);
  }
  bool Has(PRThread* t) {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_threads.count(t) != 0;
  }

 private:
  std::mutex m_lock;
  std::unordered_set<PRThread*> m_threads;
};

BoundThreads& Bound() {
  static BoundThreads* bound = new BoundThreads;  // lives as long as the process
  return *bound;
}

// Carries the caller's start function and argument through the single pointer a thread receives.
// It lives on the heap because KEL_CreateThread may return before the new thread reads it; once
// creation succeeds, RunBound owns it.
struct BoundStart {
  KEL_ThreadStart start;
  void* arg;
  bool unjoinable;
};

void __cdecl RunBound(void* p) {
  // Copied and freed before the start function runs, so the block is not held for the life of the
  // thread.
  BoundStart run = *static_cast<BoundStart*>(p);
  delete static_cast<BoundStart*>(p);
  run.start(run.arg);
  // Nobody joins an unjoinable thread, so it removes itself. A leftover entry would make a later
  // thread at the same address read as bound.
  if (run.unjoinable) Bound().Remove(PR_GetCurrentThread());
}
}  // namespace

KEL_API(KEL_RuntimeThread*) KEL_CreateThread(int32 type, KEL_ThreadStart start, void* arg,
                                             int32 priority, int32 scope, int32 state,
                                             uint32 stackSize) {
  auto create = [&](KEL_ThreadStart fn, void* fnArg) {
    return PR_CreateThread(static_cast<PRThreadType>(type), fn, fnArg,
                           static_cast<PRThreadPriority>(priority), static_cast<PRThreadScope>(scope),
                           static_cast<PRThreadState>(state), stackSize);
  };
  if (scope != PR_GLOBAL_BOUND_THREAD) return reinterpret_cast<KEL_RuntimeThread*>(create(start, arg));

  auto* run = new (std::nothrow) BoundStart{start, arg, state == PR_UNJOINABLE_THREAD};
  if (!run) {
    // Sets the NSPR error, so this failure can be read the same way as one from PR_CreateThread.
    PR_SetError(PR_OUT_OF_MEMORY_ERROR, 0);
    return nullptr;
  }
  PRThread* t = Bound().CreateAndAdd([&] { return create(RunBound, run); });
  // No thread was made, so RunBound will not run and the block is still owned here.
  if (!t) delete run;
  return reinterpret_cast<KEL_RuntimeThread*>(t);
}

KEL_API(KEL_Status) KEL_JoinThread(KEL_RuntimeThread* thread) {
  PRStatus st = PR_JoinThread(Thr(thread));
  if (st == PR_SUCCESS) Bound().Remove(Thr(thread));
  return st;
}

KEL_API(KEL_RuntimeThread*) KEL_GetCurrentThread(void) {
  return reinterpret_cast<KEL_RuntimeThread*>(PR_GetCurrentThread());
}

KEL_API(void) KEL_SetThreadPriority(KEL_RuntimeThread* thread, int32 priority) {
  PR_SetThreadPriority(Thr(thread), static_cast<PRThreadPriority>(priority));
}

KEL_API(int32) KEL_GetThreadPriority(KEL_RuntimeThread* thread) {
  return PR_GetThreadPriority(Thr(thread));
}

KEL_API(int32) KEL_GetThreadScope(KEL_RuntimeThread* thread) {
  // Must come before the runtime's own answer, which would be plain global for a bound thread.
  if (Bound().Has(Thr(thread))) return PR_GLOBAL_BOUND_THREAD;
  return PR_GetThreadScope(Thr(thread));
}

KEL_API(int32) KEL_GetThreadType(KEL_RuntimeThread* thread) { return PR_GetThreadType(Thr(thread)); }

KEL_API(int32) KEL_GetThreadState(KEL_RuntimeThread* thread) { return PR_GetThreadState(Thr(thread)); }

KEL_API(KEL_Status) KEL_Sleep(KEL_Interval ticks) { return PR_Sleep(ticks); }

KEL_API(KEL_Status) KEL_TSSCreate(uint32* index, KEL_TSSDestructor destructor) {
  PRUintn i = 0;
  PRStatus st = PR_NewThreadPrivateIndex(&i, destructor);
  // On failure `*index` keeps its old value.
  if (st == PR_SUCCESS) *index = i;
  return st;
}

// Replacing a non-null value runs the index's destructor on the old one. ClearCurrentThreadSlot
// relies on this: storing null makes the slot drop its reference to the thread object.
KEL_API(KEL_Status) KEL_TSSSet(uint32 index, void* value) { return PR_SetThreadPrivate(index, value); }

KEL_API(void*) KEL_TSSGet(uint32 index) { return PR_GetThreadPrivate(index); }
