// Progress monitors: a long operation reports its task, work done and
// labels through one, and learns of a cancel request from it. Labels are
// UTF-8 texts in 8-bit containers; booleans are 32-bit integers (0 false).
// A chain of monitors is driven by one thread.
#pragma once

#include "kelaux/component_ids.h"

struct IProgressMonitor : qvIBase {
  KEL_INTERFACE_ID(0x6FDA8D3A, 0xD1DF, 0x4C85, 0xB8, 0x48, 0x05, 0x2A, 0x05, 0x26, 0xD0, 0x8A);
  KEL_METHOD GetCancelRequested(int32* out) = 0;
  KEL_METHOD SetCancelRequested(int32 cancel) = 0;
  KEL_METHOD StartTask(const qvStringContainer* label, int32 totalUnits) = 0;
  KEL_METHOD SetTaskLabel(const qvStringContainer* label) = 0;
  KEL_METHOD SetStepLabel(const qvStringContainer* label) = 0;
  KEL_METHOD AddProgress(int32 units) = 0;
  KEL_METHOD FinishTask() = 0;
};

// Flags of a sub-monitor.
#define KEL_SUBPROGRESS_NO_STEP_LABELS 1  // step labels stay here
#define KEL_SUBPROGRESS_PREFIX_TASK 2     // step labels go up as "<task label> <step label>"

// Stands for `parentUnits` units of its parent's task while running a task
// of any size of its own.
struct ISubProgressMonitor : IProgressMonitor {
  KEL_INTERFACE_ID(0x336274D3, 0xDADB, 0x41F7, 0xAC, 0x8D, 0x75, 0x5D, 0xDF, 0xA9, 0x1C, 0x8E);
  KEL_METHOD Attach(IProgressMonitor* parent, int32 parentUnits, int32 flags) = 0;
  KEL_METHOD GetFlags(int32* out) = 0;
  KEL_METHOD SetFlags(int32 flags) = 0;
};

struct ISubProgressMonitorInit : qvIBase {
  KEL_INTERFACE_ID(0xEF3645D3, 0x31F4, 0x44DB, 0x9C, 0xBD, 0x47, 0x4A, 0x26, 0xAF, 0x99, 0xB0);
  KEL_METHOD Attach(IProgressMonitor* parent, int32 parentUnits, int32 flags) = 0;
};
