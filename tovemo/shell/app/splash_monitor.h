// The splash as the start-up job's progress monitor: the job runs on the
// user-interface thread, so every report goes straight to the splash. Task
// and step labels are joined on the splash's step label; the job's finish
// closes the splash.
#pragma once

#include <string>

#include "kelaux/progress_monitor.h"

namespace tovemo {

class SplashWindow;

class SplashMonitor final : public IProgressMonitor {
 public:
  // `splash` must outlive every reference.
  static SplashMonitor* Create(SplashWindow& splash);

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override;
  KEL_METHOD_(uint32) Release() override;
  KEL_METHOD GetCancelRequested(int32* out) override;
  KEL_METHOD SetCancelRequested(int32 cancel) override;
  KEL_METHOD StartTask(const qvStringContainer* label, int32 totalUnits) override;
  KEL_METHOD SetTaskLabel(const qvStringContainer* label) override;
  KEL_METHOD SetStepLabel(const qvStringContainer* label) override;
  KEL_METHOD AddProgress(int32 units) override;
  KEL_METHOD FinishTask() override;

 private:
  explicit SplashMonitor(SplashWindow& splash) : m_splash(splash) {}
  ~SplashMonitor() = default;

  int32 m_refs = 1;
  SplashWindow& m_splash;
  std::wstring m_taskLabel;
  std::wstring m_stepLabel;
  bool m_cancel = false;
};

}  // namespace tovemo
