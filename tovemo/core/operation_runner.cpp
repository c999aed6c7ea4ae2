/*
 * Runs one operation, reports its outcome and wakes whoever waits for it. Run calls the subclass's
 * Execute, maps its exceptions to a result code and gives the listener a status, unless the work
 * was handed over. The done event is set after that.
 */
#include "operation_runner.h"

#include <exception>
#include <new>

#include "framework_glue.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/interfaces.h"

namespace tovemo {

RunnerBase::RunnerBase(IProgressMonitor* bridge, IOperationListener* listener)
    : m_bridge(bridge), m_listener(listener) {
  m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // When the constructor throws, the destructor does not run, so it never closes a null handle.
  if (!m_done) KEL::ThrowComError(HRESULT_FROM_WIN32(GetLastError()));
}

RunnerBase::~RunnerBase() { CloseHandle(m_done); }

qvresult RunnerBase::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIRunnable>(this)});
}

qvresult RunnerBase::Run() {
  KEL::GuardedThreadMain("tovemo", "an operation's thread", [&] {
    qvresult code = KEL_OK;
    bool handedOver = false;
    try {
      // If Execute throws, handedOver stays false, so a hand-over that failed is still reported
      // below; one that succeeded is left to the repository.
      handedOver = Execute();
    } catch (const KEL::ComError& error) {
      code = error.Code();
    } catch (const std::bad_alloc&) {
      code = KEL_E_OUTOFMEMORY;
    } catch (const std::exception&) {
      code = KEL_E_FAIL;
    }
    if (!handedOver && m_listener) {
      // Success is reported too, as the status made from KEL_OK.
      kelcore::InterfacePtr<IStatus> status = StatusFromResult(code);
      m_listener->OnDone(status.Get());
    }
  });
  // Set last, because a waiter may go on as soon as it sees the event.
  SetEvent(m_done);
  return KEL_OK;
}

bool OperationRunner::Execute() {
  KEL::CheckResult(KEL::CheckedDeref(m_operation.Get())->Execute(m_bridge.Get()));
  return false;
}

bool RepositoryOperationRunner::Execute() {
  KEL::CheckResult(KEL::CheckedDeref(m_repository.Get())
                       ->RunOperation(m_operation.Get(), m_bridge.Get(), m_listener.Get()));
  return true;
}

}  // namespace tovemo
