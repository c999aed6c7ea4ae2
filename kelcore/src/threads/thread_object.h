// Thread objects inside kelcore: the component constructor, the calling
// thread's object, and the main-thread record that start-up and shutdown keep.
#pragma once

#include "kel/thread.h"

namespace kelcore {

// Constructor of "@core/thread;1": an unstarted thread object.
qvresult __cdecl ThreadConstructor(qvIBase* outer, const qvID& iid, void** out);

// A new, unstarted object with one reference; 0x8007000E when not made.
qvresult NewThreadObject(qvIThread** out);

// The calling thread's object with a new reference, made and stored in the
// thread's private slot on first use; 0x80004005 when that cannot be done.
qvresult GetCurrentThreadObject(qvIThread** out);

// Empties the calling thread's private slot, so its object is marked ended and
// the slot's reference is dropped.
void ClearCurrentThreadSlot();

// Records the calling thread as the main thread; 0x80004005 when one is
// recorded already.
qvresult SetMainThread();
// Null when no main thread is recorded.
KEL_RuntimeThread* MainRuntimeThread();
// Shutdown: on the main thread empties its slot, then drops the record.
void ReleaseMainThread();

}  // namespace kelcore
