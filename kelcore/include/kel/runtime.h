// The runtime layer of kelcore: atomics, locks, condition variables,
// monitors, reader/writer locks, raw threads, thread-private data, the
// interval and wall clocks, narrow printing and the log. Other deliverables
// use these and never the runtime library underneath.
//
// Runtime results are 0 on success and -1 on failure, with the runtime's
// per-thread error set. Null handles are not checked.
#pragma once

#include <stdarg.h>

#include "kel/base.h"

typedef struct KEL_Mutex KEL_Mutex;
typedef struct KEL_CondVar KEL_CondVar;
typedef struct KEL_Monitor KEL_Monitor;
typedef struct KEL_RWMutex KEL_RWMutex;
typedef struct KEL_RuntimeThread KEL_RuntimeThread;

typedef int32 KEL_Status;  // 0 success, -1 failure
typedef uint32 KEL_Interval;
#define KEL_INTERVAL_NO_WAIT ((KEL_Interval)0)
#define KEL_INTERVAL_NO_TIMEOUT ((KEL_Interval)0xFFFFFFFF)

enum KEL_ThreadType { KEL_USER_THREAD = 0, KEL_SYSTEM_THREAD = 1 };
enum KEL_ThreadPriority {
  KEL_PRIORITY_LOW = 0,
  KEL_PRIORITY_NORMAL = 1,
  KEL_PRIORITY_HIGH = 2,
  KEL_PRIORITY_URGENT = 3
};
enum KEL_ThreadScope { KEL_LOCAL_THREAD = 0, KEL_GLOBAL_THREAD = 1, KEL_GLOBAL_BOUND_THREAD = 2 };
enum KEL_ThreadState { KEL_JOINABLE_THREAD = 0, KEL_UNJOINABLE_THREAD = 1 };

typedef void(__cdecl* KEL_ThreadStart)(void* arg);
typedef void(__cdecl* KEL_TSSDestructor)(void* value);

// Same layout as the runtime's log module record; `level` comes from
// NSPR_LOG_MODULES.
typedef struct KEL_LogModule {
  const char* name;
  int level;
  struct KEL_LogModule* next;
} KEL_LogModule;

// Atomic counters: every reference count of the system goes through these.
KEL_API(int32) KEL_AtomicIncrement(int32* value);
KEL_API(int32) KEL_AtomicDecrement(int32* value);
KEL_API(int32) KEL_AtomicSet(int32* value, int32 newValue);  // -> previous value
KEL_API(int32) KEL_AtomicAdd(int32* value, int32 delta);     // -> new value

// Non-re-entrant lock; unlock by a thread that is not the owner fails.
KEL_API(KEL_Mutex*) KEL_MutexCreate(void);
KEL_API(void) KEL_MutexDestroy(KEL_Mutex* lock);
KEL_API(void) KEL_MutexLock(KEL_Mutex* lock);
KEL_API(KEL_Status) KEL_MutexUnlock(KEL_Mutex* lock);
KEL_API(KEL_Status) KEL_MutexTryLock(KEL_Mutex* lock);  // waits as long as needed

// Condition variable bound to one lock; notifications arrive on unlock.
KEL_API(KEL_CondVar*) KEL_CondVarCreate(KEL_Mutex* lock);
KEL_API(void) KEL_CondVarDestroy(KEL_CondVar* cv);
KEL_API(KEL_Status) KEL_CondVarWait(KEL_CondVar* cv, KEL_Interval timeout);
KEL_API(KEL_Status) KEL_CondVarNotify(KEL_CondVar* cv);
KEL_API(KEL_Status) KEL_CondVarNotifyAll(KEL_CondVar* cv);

// Re-entrant monitor.
KEL_API(KEL_Monitor*) KEL_MonitorCreate(void);
KEL_API(void) KEL_MonitorDestroy(KEL_Monitor* monitor);
KEL_API(void) KEL_MonitorEnter(KEL_Monitor* monitor);
KEL_API(KEL_Status) KEL_MonitorExit(KEL_Monitor* monitor);
KEL_API(KEL_Status) KEL_MonitorWait(KEL_Monitor* monitor, KEL_Interval timeout);
KEL_API(KEL_Status) KEL_MonitorNotify(KEL_Monitor* monitor);
KEL_API(KEL_Status) KEL_MonitorNotifyAll(KEL_Monitor* monitor);

// Reader/writer lock; waiting writers keep new readers out.
KEL_API(KEL_RWMutex*) KEL_RWMutexCreate(uint32 rank, const char* name);
KEL_API(void) KEL_RWMutexDestroy(KEL_RWMutex* rwlock);
KEL_API(void) KEL_RWMutexRLock(KEL_RWMutex* rwlock);
KEL_API(void) KEL_RWMutexWLock(KEL_RWMutex* rwlock);
KEL_API(void) KEL_RWMutexUnlock(KEL_RWMutex* rwlock);

// Raw runtime threads.
KEL_API(KEL_RuntimeThread*) KEL_CreateThread(int32 type, KEL_ThreadStart start, void* arg,
                                             int32 priority, int32 scope, int32 state,
                                             uint32 stackSize);
KEL_API(KEL_Status) KEL_JoinThread(KEL_RuntimeThread* thread);
KEL_API(KEL_RuntimeThread*) KEL_GetCurrentThread(void);
KEL_API(void) KEL_SetThreadPriority(KEL_RuntimeThread* thread, int32 priority);
KEL_API(int32) KEL_GetThreadPriority(KEL_RuntimeThread* thread);
KEL_API(int32) KEL_GetThreadScope(KEL_RuntimeThread* thread);
KEL_API(int32) KEL_GetThreadType(KEL_RuntimeThread* thread);
KEL_API(int32) KEL_GetThreadState(KEL_RuntimeThread* thread);
KEL_API(KEL_Status) KEL_Sleep(KEL_Interval ticks);

// Thread-private data: 128 indexes per process.
KEL_API(KEL_Status) KEL_TSSCreate(uint32* index, KEL_TSSDestructor destructor);
KEL_API(KEL_Status) KEL_TSSSet(uint32 index, void* value);
KEL_API(void*) KEL_TSSGet(uint32 index);

// Interval clock and wall clock.
KEL_API(KEL_Interval) KEL_IntervalNow(void);
KEL_API(uint32) KEL_TicksPerSecond(void);
KEL_API(KEL_Interval) KEL_SecondsToInterval(uint32 seconds);
KEL_API(KEL_Interval) KEL_MillisecondsToInterval(uint32 milliseconds);
KEL_API(KEL_Interval) KEL_MicrosecondsToInterval(uint32 microseconds);
KEL_API(uint32) KEL_IntervalToSeconds(KEL_Interval ticks);
KEL_API(uint32) KEL_IntervalToMilliseconds(KEL_Interval ticks);
KEL_API(uint32) KEL_IntervalToMicroseconds(KEL_Interval ticks);
KEL_API(int64) KEL_Now(void);  // microseconds since 1970-01-01 00:00 UTC

// Narrow formatted printing (the runtime's printf conversions).
// Texts from KEL_smprintf and KEL_sprintf_append are freed with KEL_smprintf_free.
KEL_API(char*) KEL_smprintf(const char* format, ...);
KEL_API(char*) KEL_vsmprintf(const char* format, va_list args);
KEL_API(void) KEL_smprintf_free(char* text);
KEL_API(uint32) KEL_snprintf(char* buffer, uint32 size, const char* format, ...);
KEL_API(uint32) KEL_vsnprintf(char* buffer, uint32 size, const char* format, va_list args);
KEL_API(char*) KEL_sprintf_append(char* text, const char* format, ...);
KEL_API(char*) KEL_vsprintf_append(char* text, const char* format, va_list args);

// The log; module levels come from NSPR_LOG_MODULES, the file from NSPR_LOG_FILE.
KEL_API(KEL_LogModule*) KEL_LogCreateModule(const char* name);
KEL_API(int32) KEL_LogSetFile(const char* fileName);  // 1 opened, 0 failed
KEL_API(void) KEL_LogSetBuffeSize(int32 size);
KEL_API(void) KEL_LogPrint(const char* format, ...);
KEL_API(void) KEL_LogFlush(void);
