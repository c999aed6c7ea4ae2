// The operations the main program hands the repository to run
// (IRepository::RunOperation) and the listener that learns how they ended.
// The main program implements both; the repository calls them.
#pragma once

#include "kel/ibase.h"

struct IProgressMonitor;
struct IStatus;

// One unit of work; the one-call operations of the main program answer
// this ID with the same interface as their IOperation.
struct IRepositoryOperation : qvIBase {
  KEL_INTERFACE_ID(0x49E73651, 0x53E1, 0x44C1, 0x9A, 0x7B, 0xDF, 0x4E, 0xF3, 0xD9, 0xD9, 0x82);
  // Reports to `monitor` (possibly null); a negative result is its failure.
  KEL_METHOD Run(IProgressMonitor* monitor) = 0;
};

struct IOperationListener : qvIBase {
  KEL_INTERFACE_ID(0xC1688723, 0x63EA, 0x4340, 0x85, 0x16, 0x66, 0x20, 0x1D, 0xCF, 0x93, 0xCD);
  // The final status: OKStatus, CancelStatus or ErrorStatus.
  KEL_METHOD OnDone(IStatus* status) = 0;
};
