// Result codes of failed file-system calls: the Windows error mapping used
// after every failed system call of the local file, and the C-runtime errno
// mapping of removals.
#pragma once

#include "kel/results.h"

namespace kelcore {

qvresult ResultFromWindowsError(uint32 error);
// After a failed call: GetLastError() mapped, never 0.
qvresult ResultFromLastWindowsError();
qvresult ResultFromRemoveErrno(int error);

}  // namespace kelcore
