// Operations the progress tests run: a scripted body that labels a task,
// steps, waits for the test where asked, and ends as told.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "operation_base.h"

namespace apptest {

class ScriptedOperation final : public tovemo::OperationBase {
 public:
  enum End { kFinish, kNoFinish, kFail, kUntilCancelled };

  ScriptedOperation(int steps, End end) : m_steps(steps), m_end(end) {
    m_gate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  }

  // The body waits at its first step until Open (at most 10 s).
  void Close() { ResetEvent(m_gate); }
  void Open() { SetEvent(m_gate); }

  std::string m_task = "Copying";
  std::string m_step = "file 1";
  int m_total = -1;  // units of the task; -1: the number of steps
  std::atomic<int> m_done{0};
  std::atomic<bool> m_sawCancel{false};
  std::atomic<DWORD> m_thread{0};

 protected:
  ~ScriptedOperation() override { CloseHandle(m_gate); }
  void Run() override;

 private:
  int m_steps;
  End m_end;
  HANDLE m_gate;
};

}  // namespace apptest
