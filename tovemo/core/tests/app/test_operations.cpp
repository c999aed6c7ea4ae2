/*
 * Plays a script as a task: Run starts and labels it, blocks on the gate, then counts steps until
 * the script ends or a KEL error leaves Worked. Because the start and the label come before the
 * wait, a test that holds the gate closed can already look at both.
 */
#include "test_operations.h"

#include "kelhelpers/strings.h"

namespace apptest {

void ScriptedOperation::Run() {
  m_thread = GetCurrentThreadId();
  KEL::LocalString task(m_task.c_str()), step(m_step.c_str());
  KEL::CheckResult(StartTask(&task.Get(), m_total >= 0 ? m_total : m_steps));
  KEL::CheckResult(SetStepLabel(&step.Get()));
  WaitForSingleObject(m_gate, 10000);
  try {
    if (m_end == kUntilCancelled) {
      // Bounded: a cancel that never arrives fails the test, not the run.
      for (int i = 0; i < 2000; ++i) {
        Worked(1);
        Sleep(5);
      }
      KEL::ThrowComError(KEL_RESULT(0x80041111));
    }
    for (int i = 0; i < m_steps; ++i) {
      Worked(1);
      // Reached only when Worked returns, so a step that ends in an exception is not counted.
      ++m_done;
    }
  } catch (const KEL::ComError& error) {
    if (error.Code() == KEL_E_CANCELLED) m_sawCancel = true;
    FinishTask();
    throw;
  }
  if (m_end == kFail) {
    FinishTask();
    KEL::ThrowComError(KEL_E_FAIL);
  }
  if (m_end == kFinish) FinishTask();
}

}  // namespace apptest
