// A progress monitor that records its calls in order ("start <label> <units>",
// "task <label>", "step <label>", "add <units>", "finish") and can ask for a
// cancel once it has seen a number of progress calls.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kelaux/progress_monitor.h"

namespace apptest {

class RecordingMonitor final : public IProgressMonitor {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override { return static_cast<uint32>(++m_refs); }
  KEL_METHOD_(uint32) Release() override { return static_cast<uint32>(--m_refs); }
  KEL_METHOD GetCancelRequested(int32* out) override;
  KEL_METHOD SetCancelRequested(int32 cancel) override;
  KEL_METHOD StartTask(const qvStringContainer* label, int32 totalUnits) override;
  KEL_METHOD SetTaskLabel(const qvStringContainer* label) override;
  KEL_METHOD SetStepLabel(const qvStringContainer* label) override;
  KEL_METHOD AddProgress(int32 units) override;
  KEL_METHOD FinishTask() override;

  std::vector<std::string> Events();
  // The units of every "add", in order.
  std::vector<int> Added();

  // A cancel is requested once this many AddProgress calls were seen (-1: never).
  int m_cancelAfter = -1;
  std::atomic<int> m_refs{1};

 private:
  void Record(const std::string& event);
  std::mutex m_lock;
  std::vector<std::string> m_events;
  std::vector<int> m_added;
  bool m_cancel = false;
};

}  // namespace apptest
