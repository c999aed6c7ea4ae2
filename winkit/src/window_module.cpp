/*
 * Holds the state that a module's windows share: a lock, the instance resources are loaded from
 * and a table of message loops by thread. The loop methods work under the lock, while the resource
 * instance is swapped atomically and falls back to the module itself when null.
 */
#include "winkit/window_module.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace winkit {

WindowModuleState::WindowModuleState() { InitializeCriticalSectionAndSpinCount(&m_lock, 0); }

WindowModuleState::~WindowModuleState() { DeleteCriticalSection(&m_lock); }

// The linker places __ImageBase at the module's load address, which is its instance handle, in a
// DLL as well as in an executable.
HINSTANCE WindowModuleState::ModuleInstance() const { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

HINSTANCE WindowModuleState::ResourceInstance() const {
  void* instance = m_resourceInstance;
  return instance ? static_cast<HINSTANCE>(instance) : ModuleInstance();
}

HINSTANCE WindowModuleState::SetResourceInstance(HINSTANCE instance) {
  void* previous = InterlockedExchangePointer(&m_resourceInstance, instance);
  return previous ? static_cast<HINSTANCE>(previous) : ModuleInstance();
}

bool WindowModuleState::AddMessageLoop(MessageLoop* loop, DWORD threadId) {
  if (!loop) return false;
  ModuleLockScope scope;
  LoopEntry* free = nullptr;
  for (LoopEntry& entry : m_loops) {
    // The search goes on past a free entry, since this thread's loop may sit in a later one; a
    // thread has at most one loop.
    if (entry.loop && entry.threadId == threadId) return false;
    if (!entry.loop && !free) free = &entry;
  }
  if (!free) return false;
  *free = LoopEntry{threadId, loop};
  return true;
}

MessageLoop* WindowModuleState::RemoveMessageLoop(DWORD threadId) {
  ModuleLockScope scope;
  for (LoopEntry& entry : m_loops) {
    if (entry.loop && entry.threadId == threadId) {
      MessageLoop* loop = entry.loop;
      entry = LoopEntry{};
      return loop;
    }
  }
  return nullptr;
}

MessageLoop* WindowModuleState::GetMessageLoop(DWORD threadId) {
  ModuleLockScope scope;
  for (const LoopEntry& entry : m_loops) {
    if (entry.loop && entry.threadId == threadId) return entry.loop;
  }
  return nullptr;
}

WindowModuleState& WindowModule() {
  static WindowModuleState module;
  return module;
}

}  // namespace winkit
