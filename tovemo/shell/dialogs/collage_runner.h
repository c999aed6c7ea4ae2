// Makes the collage of a folder's pictures under the progress dialog (the
// threaded kind, without its own error report) over `owner`.
#pragma once

#include <windows.h>

#include "image/image.h"
#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "program_host.h"
#include "repos/repository.h"


namespace tovemo {

struct CollageOutcome {
  bool failed = false;  // the job ended with an error status
  kelcore::InterfacePtr<image::IImage> image;  // null when it failed or was cancelled
};

CollageOutcome RunCollage(ProgramHost& host, HWND owner, IPath* folder);

}  // namespace tovemo
