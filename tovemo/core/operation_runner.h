// The run procedure between a progress sink and its operation: execute,
// turn the result code into a status and hand it to the listener (the
// bridge). OperationRunner runs an IOperation, on the calling thread or as
// a framework thread's body; RepositoryOperationRunner hands a repository
// operation to the repository, which reports the status itself once it has
// taken the operation over. A runner signals its done event as the last
// thing it does, so the user-interface thread can wait for it while it
// goes on handling the messages the worker sends.
#pragma once

#include <windows.h>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/progress_monitor.h"
#include "kelhelpers/ref_count.h"
#include "operation.h"
#include "repos/repository.h"

namespace tovemo {

class RunnerBase : public qvIRunnable {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_COMPONENT_REFCOUNT(RunnerBase)

 public:
  // The run procedure; always 0.
  KEL_METHOD Run() override;

  // Set once Run has returned from everything it called (manual reset).
  HANDLE DoneEvent() const { return m_done; }

 protected:
  RunnerBase(IProgressMonitor* bridge, IOperationListener* listener);
  virtual ~RunnerBase();
  // True when the work was handed over and will be reported by another.
  virtual bool Execute() = 0;

  kelcore::InterfacePtr<IProgressMonitor> m_bridge;
  kelcore::InterfacePtr<IOperationListener> m_listener;

 private:
  HANDLE m_done;
};

class OperationRunner final : public RunnerBase {
 public:
  OperationRunner(IProgressMonitor* bridge, IOperationListener* listener, IOperation* operation)
      : RunnerBase(bridge, listener), m_operation(operation) {}

 protected:
  bool Execute() override;

 private:
  kelcore::InterfacePtr<IOperation> m_operation;
};

class RepositoryOperationRunner final : public RunnerBase {
 public:
  RepositoryOperationRunner(IProgressMonitor* bridge, IOperationListener* listener, repos::IRepository* repository,
                            IRepositoryOperation* operation)
      : RunnerBase(bridge, listener), m_repository(repository), m_operation(operation) {}

 protected:
  bool Execute() override;

 private:
  kelcore::InterfacePtr<repos::IRepository> m_repository;
  kelcore::InterfacePtr<IRepositoryOperation> m_operation;
};

}  // namespace tovemo
