// The start-up job: registers the outside component modules, loads the
// settings, opens the profile folder, the data service and the repository,
// starts the node, creates and shows the main frame, starts the repository
// and loads the navigator's page, reporting to a monitor of 50 units. Every
// step that reports is a cancellation point. A failing step throws
// KEL::ComError.
#pragma once

#include <windows.h>

#include "kelcore.h"
#include "operation_base.h"

namespace tovemo {

class Application;
class MainFrameWindow;

class StartupJob : public OperationBase {
 public:
  static constexpr int kTotalUnits = 50;

  // `application` and `frame` (whose window the job creates) must outlive
  // the job.
  StartupJob(Application& application, MainFrameWindow& frame, int showState);

 protected:
  // The body; without a monitor every report is skipped.
  void Run() override;

 private:
  void DataStep(IProgressMonitor* monitor);
  void OpenDataService(qvIFile* profileFolder);
  void OpenRepository(qvIFile* profileFolder);
  void NodeStep(IProgressMonitor* monitor);
  void RepositoryStartStep(IProgressMonitor* monitor);
  void ShowFrame();
  void NavigatorStep(IProgressMonitor* monitor);

  Application& m_application;
  MainFrameWindow& m_frame;
  int m_showState;
};

// Whether the program starts in the tray (the minimised show states).
bool StartsInTray(int showState);

}  // namespace tovemo
