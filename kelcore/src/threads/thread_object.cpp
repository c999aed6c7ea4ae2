// qvThread: the reference-counted object of one thread.
//
// References: a started thread holds one on its own object, which its private
// slot takes over and drops when the thread ends (marking the object ended);
// a joinable one holds a second, which Join gives back.
#include <prthread.h>

#include <mutex>
#include <new>

#include "components/generic_constructor.h"
#include "runtime/object_support.h"
#include "threads/thread_object.h"
#include "runtime/boundary.h"

namespace {

// Guards the fields below of every thread object and the slot index; held
// only for short steps, never while a thread is joined or a runnable runs.
std::mutex& StateLock() {
  static std::mutex* lock = new std::mutex;  // lives as long as the process
  return *lock;
}

bool g_haveIndex = false;
uint32 g_index = 0;

void __cdecl DestroySlotValue(void* value);

bool EnsureSlotIndex(uint32* index) {
  std::lock_guard<std::mutex> hold(StateLock());
  if (!g_haveIndex) {
    if (KEL_TSSCreate(&g_index, DestroySlotValue) != 0) return false;
    g_haveIndex = true;
  }
  *index = g_index;
  return true;
}

class qvThread final : public qvIThread {
  KEL_DECL_ATOMIC_REFCOUNT(qvThread)

 public:
  qvThread() = default;
  explicit qvThread(KEL_RuntimeThread* current) : m_runtimeThread(current) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIThread>(this));
  }

  KEL_METHOD Join() override;
  KEL_METHOD Interrupt() override;
  KEL_METHOD GetPriority(uint32* out) override;
  KEL_METHOD SetPriority(uint32 priority) override;
  KEL_METHOD GetScope(uint32* out) override;
  KEL_METHOD GetState(uint32* out) override;
  KEL_METHOD GetRuntimeThread(KEL_RuntimeThread** out) override;
  KEL_METHOD Init(qvIRunnable* runnable, uint32 stackSize, uint32 priority, uint32 scope,
                  uint32 state) override;
  KEL_METHOD GetCurrentThread(qvIThread** out) override;
  KEL_METHOD Sleep(uint32 milliseconds) override;

  // The slot of the thread ended or was emptied.
  void SlotDestroyed() {
    {
      std::lock_guard<std::mutex> hold(StateLock());
      if (m_ended) return;
      m_ended = true;
    }
    Release();
  }

 private:
  ~qvThread() {
    if (m_runnable) m_runnable->Release();
    if (m_startLock) KEL_MutexDestroy(m_startLock);
  }

  static void __cdecl Entry(void* arg);

  // Runs `op` on the runtime thread under the state lock, after the checks
  // every operation on a live thread makes.
  template <class Op>
  qvresult WithLiveThread(Op op) {
    std::lock_guard<std::mutex> hold(StateLock());
    if (!m_runtimeThread) return KEL_E_NOT_INITIALIZED;
    if (m_ended) return KEL_E_FAIL;
    return op(m_runtimeThread);
  }

  KEL_RuntimeThread* m_runtimeThread = nullptr;
  qvIRunnable* m_runnable = nullptr;
  bool m_ended = false;
  KEL_Mutex* m_startLock = nullptr;
  bool m_started = false;   // Init made the runtime thread
  bool m_joinable = false;  // of a started thread
  bool m_joined = false;    // a Join has been claimed
};

void __cdecl DestroySlotValue(void* value) {
  if (value) static_cast<qvThread*>(value)->SlotDestroyed();
}

void __cdecl qvThread::Entry(void* arg) {
  qvThread* self = static_cast<qvThread*>(arg);
  // Wait until Init has stored the handle.
  KEL_Mutex* startLock;
  {
    std::lock_guard<std::mutex> hold(StateLock());
    startLock = self->m_startLock;
  }
  KEL_MutexLock(startLock);
  KEL_MutexUnlock(startLock);
  qvIRunnable* runnable;
  {
    std::lock_guard<std::mutex> hold(StateLock());
    self->m_startLock = nullptr;
    runnable = self->m_runnable;
  }
  KEL_MutexDestroy(startLock);

  // The slot takes over the running thread's reference.
  bool inSlot = KEL_TSSSet(g_index, self) == 0;
  try {
    runnable->Run();
  } catch (...) {
    // A runnable must not throw; the thread still ends cleanly.
    kelcore::ReportException("a thread's runnable");
  }
  {
    std::lock_guard<std::mutex> hold(StateLock());
    self->m_runnable = nullptr;
  }
  runnable->Release();
  if (!inSlot) self->SlotDestroyed();
}

qvresult qvThread::Join() {
  KEL_RuntimeThread* me = KEL_GetCurrentThread();
  KEL_RuntimeThread* thread;
  {
    std::lock_guard<std::mutex> hold(StateLock());
    if (!m_runtimeThread) return KEL_E_NOT_INITIALIZED;
    // Once joined, or unjoinable and possibly gone, the runtime thread may be
    // freed: it is not touched again.
    if (!m_started || !m_joinable || m_joined) return KEL_E_FAIL;
    if (m_runtimeThread == me) return KEL_E_FAIL;  // a thread cannot join itself
    m_joined = true;
    thread = m_runtimeThread;
  }
  if (KEL_JoinThread(thread) != 0) return KEL_E_FAIL;
  Release();  // the joinable thread's reference
  return KEL_OK;
}

qvresult qvThread::Interrupt() {
  return WithLiveThread([](KEL_RuntimeThread* t) {
    return PR_Interrupt(reinterpret_cast<PRThread*>(t)) == PR_SUCCESS ? KEL_OK : KEL_E_FAIL;
  });
}

qvresult qvThread::GetPriority(uint32* out) {
  if (!out) return KEL_E_POINTER;
  return WithLiveThread([out](KEL_RuntimeThread* t) {
    *out = static_cast<uint32>(KEL_GetThreadPriority(t));
    return KEL_OK;
  });
}

qvresult qvThread::SetPriority(uint32 priority) {
  if (priority > KEL_PRIORITY_URGENT) priority = KEL_PRIORITY_URGENT;
  return WithLiveThread([priority](KEL_RuntimeThread* t) {
    KEL_SetThreadPriority(t, static_cast<int32>(priority));
    return KEL_OK;
  });
}

qvresult qvThread::GetScope(uint32* out) {
  if (!out) return KEL_E_POINTER;
  return WithLiveThread([out](KEL_RuntimeThread* t) {
    *out = static_cast<uint32>(KEL_GetThreadScope(t));
    return KEL_OK;
  });
}

qvresult qvThread::GetState(uint32* out) {
  if (!out) return KEL_E_POINTER;
  return WithLiveThread([this, out](KEL_RuntimeThread* t) {
    if (m_started) {
      *out = m_joinable ? KEL_JOINABLE_THREAD : KEL_UNJOINABLE_THREAD;
    } else {
      *out = static_cast<uint32>(KEL_GetThreadState(t));
    }
    return KEL_OK;
  });
}

qvresult qvThread::GetRuntimeThread(KEL_RuntimeThread** out) {
  if (!out) return KEL_E_POINTER;
  std::lock_guard<std::mutex> hold(StateLock());
  if (m_ended) {
    *out = nullptr;
    return KEL_E_FAIL;
  }
  *out = m_runtimeThread;
  return KEL_OK;
}

qvresult qvThread::Init(qvIRunnable* runnable, uint32 stackSize, uint32 priority, uint32 scope,
                        uint32 state) {
  if (!runnable) return KEL_E_POINTER;
  uint32 index;
  if (!EnsureSlotIndex(&index)) return KEL_E_FAIL;
  KEL_Mutex* startLock = KEL_MutexCreate();
  if (!startLock) return KEL_E_OUTOFMEMORY;
  bool joinable = state == KEL_JOINABLE_THREAD;
  {
    std::lock_guard<std::mutex> hold(StateLock());
    // A runnable set, a start under way, or a thread made before: a second Init.
    if (m_runnable || m_startLock || m_runtimeThread) {
      KEL_MutexDestroy(startLock);
      return KEL_E_ALREADY_INITIALIZED;
    }
    runnable->AddRef();
    m_runnable = runnable;
    m_startLock = startLock;
    m_ended = false;
  }
  AddRef();  // the running thread's
  if (joinable) AddRef();

  KEL_MutexLock(startLock);
  KEL_RuntimeThread* thread =
      KEL_CreateThread(KEL_USER_THREAD, &qvThread::Entry, this, static_cast<int32>(priority),
                       static_cast<int32>(scope), static_cast<int32>(state), stackSize);
  {
    std::lock_guard<std::mutex> hold(StateLock());
    m_runtimeThread = thread;
    if (thread) {
      m_started = true;
      m_joinable = joinable;
    } else {
      m_ended = true;
      m_runnable = nullptr;
      m_startLock = nullptr;
    }
  }
  KEL_MutexUnlock(startLock);
  if (thread) return KEL_OK;

  KEL_MutexDestroy(startLock);
  runnable->Release();
  if (joinable) Release();
  Release();
  return KEL_E_OUTOFMEMORY;
}

qvresult qvThread::GetCurrentThread(qvIThread** out) { return kelcore::GetCurrentThreadObject(out); }

qvresult qvThread::Sleep(uint32 milliseconds) {
  KEL_RuntimeThread* me = KEL_GetCurrentThread();
  {
    std::lock_guard<std::mutex> hold(StateLock());
    if (!m_runtimeThread || m_ended || m_runtimeThread != me) return KEL_E_FAIL;
  }
  return KEL_Sleep(KEL_MillisecondsToInterval(milliseconds)) == 0 ? KEL_OK : KEL_E_FAIL;
}

}  // namespace

namespace kelcore {

qvresult __cdecl ThreadConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<qvThread>(outer, iid, out);
}

qvresult NewThreadObject(qvIThread** out) {
  if (!out) return KEL_E_POINTER;
  qvThread* thread = new (std::nothrow) qvThread();
  if (!thread) return KEL_E_OUTOFMEMORY;
  thread->AddRef();
  *out = thread;
  return KEL_OK;
}

qvresult GetCurrentThreadObject(qvIThread** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  uint32 index;
  if (!EnsureSlotIndex(&index)) return KEL_E_FAIL;
  if (auto* existing = static_cast<qvThread*>(KEL_TSSGet(index))) {
    existing->AddRef();
    *out = existing;
    return KEL_OK;
  }
  qvThread* thread = new (std::nothrow) qvThread(KEL_GetCurrentThread());
  if (!thread) return KEL_E_FAIL;
  thread->AddRef();  // the slot's
  if (KEL_TSSSet(index, thread) != 0) {
    thread->Release();
    return KEL_E_FAIL;
  }
  thread->AddRef();
  *out = thread;
  return KEL_OK;
}

void ClearCurrentThreadSlot() {
  uint32 index;
  {
    std::lock_guard<std::mutex> hold(StateLock());
    if (!g_haveIndex) return;
    index = g_index;
  }
  KEL_TSSSet(index, nullptr);
}

}  // namespace kelcore
