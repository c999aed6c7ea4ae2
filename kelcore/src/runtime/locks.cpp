// Locks, condition variables, monitors and reader/writer locks.
#include <prcvar.h>
#include <prerror.h>
#include <prlock.h>
#include <prmon.h>
#include <prrwlock.h>
#include <prthread.h>

#include <atomic>
#include <new>

#include "kel/runtime.h"

namespace {
// The KEL_ lock handles are the runtime's own pointers under another type name, with no wrapper
// object, so these casts are the whole conversion.
PRLock* Lock(KEL_Mutex* m) { return reinterpret_cast<PRLock*>(m); }
PRCondVar* Cond(KEL_CondVar* cv) { return reinterpret_cast<PRCondVar*>(cv); }
PRRWLock* RW(KEL_RWMutex* rw) { return reinterpret_cast<PRRWLock*>(rw); }
}  // namespace

KEL_API(KEL_Mutex*) KEL_MutexCreate(void) { return reinterpret_cast<KEL_Mutex*>(PR_NewLock()); }

KEL_API(void) KEL_MutexDestroy(KEL_Mutex* lock) { PR_DestroyLock(Lock(lock)); }

KEL_API(void) KEL_MutexLock(KEL_Mutex* lock) { PR_Lock(Lock(lock)); }

KEL_API(KEL_Status) KEL_MutexUnlock(KEL_Mutex* lock) { return PR_Unlock(Lock(lock)); }

// Callers treat this as a lock that always succeeds: it waits for the lock.
KEL_API(KEL_Status) KEL_MutexTryLock(KEL_Mutex* lock) {
  PR_Lock(Lock(lock));
  return PR_SUCCESS;
}

// The condition variable is bound to this lock for life: a thread must hold it when it waits or
// notifies, and the wait gives it up and takes it back.
KEL_API(KEL_CondVar*) KEL_CondVarCreate(KEL_Mutex* lock) {
  return reinterpret_cast<KEL_CondVar*>(PR_NewCondVar(Lock(lock)));
}

KEL_API(void) KEL_CondVarDestroy(KEL_CondVar* cv) { PR_DestroyCondVar(Cond(cv)); }

// A timeout also comes back as PR_SUCCESS, so the caller has to test its own condition again after
// waking.
KEL_API(KEL_Status) KEL_CondVarWait(KEL_CondVar* cv, KEL_Interval timeout) {
  return PR_WaitCondVar(Cond(cv), timeout);
}

KEL_API(KEL_Status) KEL_CondVarNotify(KEL_CondVar* cv) { return PR_NotifyCondVar(Cond(cv)); }

KEL_API(KEL_Status) KEL_CondVarNotifyAll(KEL_CondVar* cv) { return PR_NotifyAllCondVar(Cond(cv)); }

// The runtime's monitor no longer refuses a wait or notify by a thread that
// does not own it, so the owner is tracked here: a non-owner gets -1 instead
// of corrupting the monitor.
struct KEL_Monitor {
  PRMonitor* m_monitor;
  // Atomic because OwnedByCaller reads it without holding the monitor; m_entries is touched only
  // by the thread that holds it.
  std::atomic<PRThread*> m_owner;
  uint32 m_entries;
};

namespace {
// Relaxed order is enough: a thread can find its own pointer here only if it stored it itself, and
// any other value, old or new, means "not mine".
bool OwnedByCaller(KEL_Monitor* m) {
  return m->m_owner.load(std::memory_order_relaxed) == PR_GetCurrentThread();
}
KEL_Status NotOwner() {
  PR_SetError(PR_ILLEGAL_ACCESS_ERROR, 0);
  return PR_FAILURE;
}
}  // namespace

KEL_API(KEL_Monitor*) KEL_MonitorCreate(void) {
  PRMonitor* monitor = PR_NewMonitor();
  if (!monitor) return nullptr;
  auto* m = new (std::nothrow) KEL_Monitor{monitor, {nullptr}, 0};
  if (!m) {
    PR_DestroyMonitor(monitor);
    // Set after the monitor is destroyed, so that nothing done there can replace the error the
    // caller will read.
    PR_SetError(PR_OUT_OF_MEMORY_ERROR, 0);
  }
  return m;
}

KEL_API(void) KEL_MonitorDestroy(KEL_Monitor* monitor) {
  PR_DestroyMonitor(monitor->m_monitor);
  delete monitor;
}

KEL_API(void) KEL_MonitorEnter(KEL_Monitor* monitor) {
  PR_EnterMonitor(monitor->m_monitor);
  // Stored only once the monitor is held. Nested entries store the same thread again and just
  // raise the count, so two enters leave m_entries at 2.
  monitor->m_owner.store(PR_GetCurrentThread(), std::memory_order_relaxed);
  ++monitor->m_entries;
}

KEL_API(KEL_Status) KEL_MonitorExit(KEL_Monitor* monitor) {
  if (!OwnedByCaller(monitor)) return NotOwner();
  // The bookkeeping comes before PR_ExitMonitor, because after the last exit another thread may
  // already have entered and stored itself as owner. With two entries, the first exit leaves 1 and
  // keeps the owner; the second clears it.
  if (--monitor->m_entries == 0) monitor->m_owner.store(nullptr, std::memory_order_relaxed);
  return PR_ExitMonitor(monitor->m_monitor);
}

KEL_API(KEL_Status) KEL_MonitorWait(KEL_Monitor* monitor, KEL_Interval timeout) {
  if (!OwnedByCaller(monitor)) return NotOwner();
  // Others may enter while we wait; our entries come back with the monitor.
  uint32 entries = monitor->m_entries;
  PRThread* me = monitor->m_owner.load(std::memory_order_relaxed);
  // Cleared while the monitor is still held, so a thread that enters during the wait counts from
  // 0. If we had entered twice, 2 is saved, the other thread goes to 1 and back to 0, and 2 is
  // restored.
  monitor->m_entries = 0;
  monitor->m_owner.store(nullptr, std::memory_order_relaxed);
  // PR_Wait returns with the monitor held again, on a timeout too, which is why the two stores
  // below need no further protection.
  PRStatus st = PR_Wait(monitor->m_monitor, timeout);
  monitor->m_owner.store(me, std::memory_order_relaxed);
  monitor->m_entries = entries;
  return st;
}

KEL_API(KEL_Status) KEL_MonitorNotify(KEL_Monitor* monitor) {
  if (!OwnedByCaller(monitor)) return NotOwner();
  return PR_Notify(monitor->m_monitor);
}

KEL_API(KEL_Status) KEL_MonitorNotifyAll(KEL_Monitor* monitor) {
  if (!OwnedByCaller(monitor)) return NotOwner();
  return PR_NotifyAll(monitor->m_monitor);
}

KEL_API(KEL_RWMutex*) KEL_RWMutexCreate(uint32 rank, const char* name) {
  return reinterpret_cast<KEL_RWMutex*>(PR_NewRWLock(rank, name));
}

KEL_API(void) KEL_RWMutexDestroy(KEL_RWMutex* rwlock) { PR_DestroyRWLock(RW(rwlock)); }

KEL_API(void) KEL_RWMutexRLock(KEL_RWMutex* rwlock) { PR_RWLock_Rlock(RW(rwlock)); }

KEL_API(void) KEL_RWMutexWLock(KEL_RWMutex* rwlock) { PR_RWLock_Wlock(RW(rwlock)); }

// One unlock serves both kinds of hold; the runtime works out whether a reader or the writer is
// leaving.
KEL_API(void) KEL_RWMutexUnlock(KEL_RWMutex* rwlock) { PR_RWLock_Unlock(RW(rwlock)); }
