/*
 * Runs a CollageJob for one folder under the progress dialog and turns the dialog's status into
 * failure or an image.
 */
#include "collage_runner.h"

#include "collage_job.h"
#include "kelaux/status.h"
#include "progress_dialog.h"

namespace tovemo {

CollageOutcome RunCollage(ProgramHost& host, HWND owner, IPath* folder) {
  CollageOutcome outcome;
  kelcore::InterfacePtr<CollageJob> job(new CollageJob(folder));
  ProgressDialog dialog(host, false);
  dialog.SetOperation(static_cast<IOperation*>(job.Get()), ProgressDialog::kThreaded);
  dialog.Run(owner);
  kelcore::InterfacePtr<IStatus> status = kelcore::InterfacePtr<IStatus>::Adopt(dialog.GetResultStatus());
  int32 severity = 0;
  // Only a severity that can be read and equals 3 is failure; without a status the job's result is
  // still fetched.
  if (status && KEL_SUCCEEDED(status->GetSeverity(&severity)) && severity == 3) {
    outcome.failed = true;
    return outcome;
  }
  outcome.image = kelcore::InterfacePtr<image::IImage>::Adopt(job->GetResult());
  return outcome;
}

}  // namespace tovemo
