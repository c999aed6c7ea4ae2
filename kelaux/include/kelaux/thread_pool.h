// A pool of worker threads that run framework runnables by key, the largest
// key first. Workers start with work and end after the idle time-out; the
// pool stops itself when the framework announces its shutdown. Only queued
// tasks can be cancelled; a running task always runs to its end.
#pragma once

#include "kelaux/component_ids.h"

struct IThreadPool : qvIBase {
  KEL_INTERFACE_ID(0x3E0EEA80, 0x5DDF, 0x4F83, 0x94, 0x32, 0xF5, 0xF8, 0x91, 0x1D, 0x20, 0x14);

  // Settings for workers started later (stack size 0 = the default).
  KEL_METHOD GetStackSize(int32* out) = 0;
  KEL_METHOD SetStackSize(int32 stackSize) = 0;
  KEL_METHOD GetPriority(int32* out) = 0;
  KEL_METHOD SetPriority(int32 priority) = 0;
  KEL_METHOD GetScope(int32* out) = 0;
  KEL_METHOD SetScope(int32 scope) = 0;
  KEL_METHOD GetMaxThreads(int32* out) = 0;  // 0 = no limit
  KEL_METHOD SetMaxThreads(int32 count) = 0;
  KEL_METHOD GetIdleTimeout(int32* out) = 0;  // milliseconds; 0 = wait for ever
  KEL_METHOD SetIdleTimeout(int32 milliseconds) = 0;
  KEL_METHOD Start() = 0;
  // Drops the queue and waits for every worker; from one of the pool's own
  // tasks it waits for the others only.
  KEL_METHOD Shutdown() = 0;
  // 0x8000FFFF before Start and after Shutdown. A failure means the task is
  // not kept.
  KEL_METHOD Enqueue(qvIRunnable* runnable, int32 key) = 0;
  KEL_METHOD EnqueueMany(uint32 count, qvIRunnable** runnables, int32 key) = 0;
  KEL_METHOD CancelQueued(int32 key) = 0;
  KEL_METHOD CancelQueuedRange(int32 low, int32 high) = 0;  // low <= key <= high
  KEL_METHOD CancelAllQueued() = 0;
};
