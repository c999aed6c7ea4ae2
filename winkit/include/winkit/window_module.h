// The window module of a binary that makes windows: the resource instance
// every string, menu, accelerator table, dialog template, bitmap, image list
// and toolbar is loaded from, a module lock (a critical section plus a lock
// count for objects that keep the module busy) and the map from a thread to
// the message loop that runs on it.
//
// One per binary (WindowModule()); usable from static initialisation on.
#pragma once

#include <windows.h>

namespace winkit {

class MessageLoop;

class WindowModuleState {
 public:
  WindowModuleState();
  ~WindowModuleState();
  WindowModuleState(const WindowModuleState&) = delete;
  WindowModuleState& operator=(const WindowModuleState&) = delete;

  // The instance resources are loaded from: the binary itself until a
  // resource module is published. Publishing is an atomic exchange and
  // returns the previous instance; null puts the binary's own back.
  HINSTANCE ResourceInstance() const;
  HINSTANCE SetResourceInstance(HINSTANCE instance);
  // The binary that holds the window procedures (classes are registered on it).
  HINSTANCE ModuleInstance() const;

  // The module lock: a critical section for one-time work shared by threads.
  void EnterLock() { EnterCriticalSection(&m_lock); }
  void LeaveLock() { LeaveCriticalSection(&m_lock); }
  // Objects that keep the module busy (for example a download callback).
  LONG Lock() { return InterlockedIncrement(&m_lockCount); }
  LONG Unlock() { return InterlockedDecrement(&m_lockCount); }
  LONG LockCount() const { return m_lockCount; }

  // The loop of a thread: added by the thread that runs it, found by any
  // thread under the module lock. False when the thread already has one.
  bool AddMessageLoop(MessageLoop* loop, DWORD threadId = GetCurrentThreadId());
  // The loop removed, or null when the thread had none.
  MessageLoop* RemoveMessageLoop(DWORD threadId = GetCurrentThreadId());
  MessageLoop* GetMessageLoop(DWORD threadId = GetCurrentThreadId());

 private:
  struct LoopEntry {
    DWORD threadId;
    MessageLoop* loop;
  };
  static constexpr int kMaxLoops = 16;

  CRITICAL_SECTION m_lock;
  void* volatile m_resourceInstance = nullptr;
  LONG m_lockCount = 0;
  LoopEntry m_loops[kMaxLoops] = {};
};

WindowModuleState& WindowModule();

// Holds the module lock for a scope.
class ModuleLockScope {
 public:
  ModuleLockScope() { WindowModule().EnterLock(); }
  ~ModuleLockScope() { WindowModule().LeaveLock(); }
  ModuleLockScope(const ModuleLockScope&) = delete;
  ModuleLockScope& operator=(const ModuleLockScope&) = delete;
};

// Shortcuts for loads from the resource instance.
inline HINSTANCE ResourceInstance() { return WindowModule().ResourceInstance(); }

}  // namespace winkit
