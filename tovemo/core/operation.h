// The main program's unit of long work: it reports to a progress monitor
// and answers a result code (negative on failure, 0x80460065 cancelled).
#pragma once

#include "kelaux/progress_monitor.h"
#include "repos/operations.h"

namespace tovemo {

struct IOperation : qvIBase {
  KEL_INTERFACE_ID(0x43478113, 0xF046, 0x42F2, 0xAF, 0xAC, 0x10, 0xB7, 0x6A, 0x84, 0x3B, 0x52);
  KEL_METHOD Execute(IProgressMonitor* monitor) = 0;
};

}  // namespace tovemo
