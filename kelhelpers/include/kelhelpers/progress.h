// Asking a progress monitor for a cancel request.
#pragma once

#include "kelhelpers/errors.h"

struct IProgressMonitor;

namespace KEL {

// The monitor's GetCancelRequested; a failure (a null monitor: 0x80004003) is thrown.
bool CancelRequested(IProgressMonitor* monitor);

}  // namespace KEL
