// RunOperation's worker: runs the operation under a monitor that passes
// everything on but FinishTask (and asks for a cancel while the repository
// closes), turns its result into a status for the listener's OnDone, and
// only then finishes the caller's monitor.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/progress_monitor.h"
#include "repos/repository.h"

namespace repos {

class Store;

// Shared by the store and the worker: set when the worker is done.
struct OperationState {
  OperationState();
  ~OperationState();
  HANDLE m_done;
  std::atomic<DWORD> m_threadId{0};
};

// The worker's thread (thrown when it cannot start).
kelcore::InterfacePtr<qvIThread> RunOperationThread(Store& store, IRepositoryOperation* operation,
                                                    IProgressMonitor* monitor, IOperationListener* listener,
                                                    std::shared_ptr<OperationState> state);

}  // namespace repos
