// Locks, condition variables, monitors and reader/writer locks.
#include <prcvar.h>
#include <prlock.h>
#include <prmon.h>
#include <prrwlock.h>

#include "kel/runtime.h"

namespace {
// The public handle types are only names for NSPR objects, so a handle must come from the matching
// create function here.
PRLock* Lock(KEL_Mutex* m) { return reinterpret_cast<PRLock*>(m); }
PRCondVar* Cond(KEL_CondVar* cv) { return reinterpret_cast<PRCondVar*>(cv); }
PRMonitor* Mon(KEL_Monitor* m) { return reinterpret_cast<PRMonitor*>(m); }
PRRWLock* RW(KEL_RWMutex* rw) { return reinterpret_cast<PRRWLock*>(rw); }
}  // namespace

KEL_API(KEL_Mutex*) KEL_MutexCreate(void) { return reinterpret_cast<KEL_Mutex*>(PR_NewLock()); }

KEL_API(void) KEL_MutexDestroy(KEL_Mutex* lock) { PR_DestroyLock(Lock(lock)); }

// Not re-entrant: a thread must not lock again what it already holds. Use a monitor where nested
// entry is needed.
KEL_API(void) KEL_MutexLock(KEL_Mutex* lock) { PR_Lock(Lock(lock)); }

KEL_API(KEL_Status) KEL_MutexUnlock(KEL_Mutex* lock) { return PR_Unlock(Lock(lock)); }

// Callers treat this as a lock that always succeeds: it waits for the lock.
KEL_API(KEL_Status) KEL_MutexTryLock(KEL_Mutex* lock) {
  // A thread that already holds the lock gets no failure answer from this call.
  PR_Lock(Lock(lock));
  return PR_SUCCESS;
}

// The condition variable is tied to this lock, which must outlive it and be held for every wait
// and notify.
KEL_API(KEL_CondVar*) KEL_CondVarCreate(KEL_Mutex* lock) {
  return reinterpret_cast<KEL_CondVar*>(PR_NewCondVar(Lock(lock)));
}

KEL_API(void) KEL_CondVarDestroy(KEL_CondVar* cv) { PR_DestroyCondVar(Cond(cv)); }

KEL_API(KEL_Status) KEL_CondVarWait(KEL_CondVar* cv, KEL_Interval timeout) {
  // Releases the lock while waiting and takes it again before returning. A timeout also answers
  // success, so callers must test their condition again in a loop.
  return PR_WaitCondVar(Cond(cv), timeout);
}

KEL_API(KEL_Status) KEL_CondVarNotify(KEL_CondVar* cv) { return PR_NotifyCondVar(Cond(cv)); }

KEL_API(KEL_Status) KEL_CondVarNotifyAll(KEL_CondVar* cv) { return PR_NotifyAllCondVar(Cond(cv)); }

KEL_API(KEL_Monitor*) KEL_MonitorCreate(void) { return reinterpret_cast<KEL_Monitor*>(PR_NewMonitor()); }

KEL_API(void) KEL_MonitorDestroy(KEL_Monitor* monitor) { PR_DestroyMonitor(Mon(monitor)); }

// The same thread may enter repeatedly; each entry needs its own exit.
KEL_API(void) KEL_MonitorEnter(KEL_Monitor* monitor) { PR_EnterMonitor(Mon(monitor)); }

KEL_API(KEL_Status) KEL_MonitorExit(KEL_Monitor* monitor) { return PR_ExitMonitor(Mon(monitor)); }

KEL_API(KEL_Status) KEL_MonitorWait(KEL_Monitor* monitor, KEL_Interval timeout) {
  // The caller must be inside the monitor. Nested entries are all given up for the wait and
  // restored afterwards.
  return PR_Wait(Mon(monitor), timeout);
}

KEL_API(KEL_Status) KEL_MonitorNotify(KEL_Monitor* monitor) { return PR_Notify(Mon(monitor)); }

KEL_API(KEL_Status) KEL_MonitorNotifyAll(KEL_Monitor* monitor) { return PR_NotifyAll(Mon(monitor)); }

KEL_API(KEL_RWMutex*) KEL_RWMutexCreate(uint32 rank, const char* name) {
  // The rank serves NSPR's lock-order checking: locks are to be taken in rising rank.
  return reinterpret_cast<KEL_RWMutex*>(PR_NewRWLock(rank, name));
}

KEL_API(void) KEL_RWMutexDestroy(KEL_RWMutex* rwlock) { PR_DestroyRWLock(RW(rwlock)); }

KEL_API(void) KEL_RWMutexRLock(KEL_RWMutex* rwlock) { PR_RWLock_Rlock(RW(rwlock)); }

KEL_API(void) KEL_RWMutexWLock(KEL_RWMutex* rwlock) { PR_RWLock_Wlock(RW(rwlock)); }

// Ends either a read or a write hold.
KEL_API(void) KEL_RWMutexUnlock(KEL_RWMutex* rwlock) { PR_RWLock_Unlock(RW(rwlock)); }
