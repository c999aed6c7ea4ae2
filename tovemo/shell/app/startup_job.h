// The start-up job: registers the outside component modules, loads the
// settings, opens the profile folder, the data service and the repository,
// and starts the node, reporting to a monitor of 50 units. Every step that
// reports is a cancellation point. A failing step throws KEL::ComError.
//
// The main frame and the steps that need it (creating and showing the
// frame, the repository's start, the navigator's page) are not part of the
// program yet: the job finishes after the node is started.
#pragma once

#include <windows.h>

#include "kelcore.h"
#include "operation_base.h"

namespace tovemo {

class Application;

class StartupJob : public OperationBase {
 public:
  static constexpr int kTotalUnits = 50;

  // `application` must outlive the job.
  StartupJob(Application& application, int showState);

 protected:
  // The body; without a monitor every report is skipped.
  void Run() override;

 private:
  void DataStep(IProgressMonitor* monitor);
  void OpenDataService(qvIFile* profileFolder);
  void OpenRepository(qvIFile* profileFolder);
  void NodeStep(IProgressMonitor* monitor);

  Application& m_application;
  int m_showState;
};


}  // namespace tovemo
