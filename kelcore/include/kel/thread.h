// Framework threads: qvIThread is the reference-counted object of one thread,
// either started here to run a qvIRunnable or standing for a thread that
// asked for its own object. One thread object is recorded as the main thread.
//
// Argument values: priority 0 low .. 3 urgent; scope 0 local, 1 global,
// 2 global bound; state 0 joinable, 1 unjoinable; stack size 0 = default.
#pragma once

#include "kel/ibase.h"
#include "kel/runtime.h"

#ifdef __cplusplus
// A unit of work run on a framework thread; Run's result is ignored.
struct qvIRunnable : qvIBase {
  KEL_INTERFACE_ID(0x4A2ABAF0, 0x6886, 0x11D3, 0x93, 0x82, 0x00, 0x10, 0x4B, 0xA0, 0xFD, 0x40);
  KEL_METHOD Run() = 0;
};

struct qvIThread : qvIBase {
  KEL_INTERFACE_ID(0x6BE5E380, 0x6886, 0x11D3, 0x93, 0x82, 0x00, 0x10, 0x4B, 0xA0, 0xFD, 0x40);
  // Waits for a joinable thread started by Init to end; once only.
  KEL_METHOD Join() = 0;
  KEL_METHOD Interrupt() = 0;
  KEL_METHOD GetPriority(uint32* out) = 0;
  KEL_METHOD SetPriority(uint32 priority) = 0;  // clamped to 0..3
  KEL_METHOD GetScope(uint32* out) = 0;
  KEL_METHOD GetState(uint32* out) = 0;
  KEL_METHOD GetRuntimeThread(KEL_RuntimeThread** out) = 0;
  KEL_METHOD Init(qvIRunnable* runnable, uint32 stackSize, uint32 priority, uint32 scope,
                  uint32 state) = 0;
  KEL_METHOD GetCurrentThread(qvIThread** out) = 0;
  // Only on the calling thread's own object.
  KEL_METHOD Sleep(uint32 milliseconds) = 0;
};
#else
typedef struct qvIThread qvIThread;
typedef struct qvIRunnable qvIRunnable;
#endif

#define KEL_THREAD_CONTRACTID "@core/thread;1"
#define KEL_THREAD_CID \
  { 0x85CE5510, 0x7808, 0x11D3, { 0xA1, 0x81, 0x00, 0x50, 0x04, 0x1C, 0xAF, 0x44 } }

// An unstarted thread object with one reference.
KEL_API(qvresult) KEL_NewThread(qvIThread** out);
// Starts `runnable` on a new thread; on success *out holds the object with one
// reference for the caller, on failure *out is left alone. A joinable thread
// must be joined by its starter.
KEL_API(qvresult) KEL_StartThread(qvIThread** out, qvIRunnable* runnable, uint32 stackSize,
                                  uint32 state, uint32 priority, uint32 scope);
// The calling thread's object, made on first use.
KEL_API(qvresult) KEL_GetCurrentIThread(qvIThread** out);
// The object of `thread`: the caller's own, or the main thread's; any other
// runtime thread gives 0x80004005.
KEL_API(qvresult) KEL_GetIThread(KEL_RuntimeThread* thread, qvIThread** out);
// Records the caller as the main thread; 0x80004005 when one is recorded.
KEL_API(qvresult) KEL_SetMainThread(void);
KEL_API(qvresult) KEL_GetMainThread(qvIThread** out);  // new reference, or 0x80004005
// 1 on the main thread or when none is recorded, else 0.
KEL_API(int32) KEL_IsMainThread(void);
