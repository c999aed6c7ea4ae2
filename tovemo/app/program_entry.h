// The body of the main program's entry point: single instance, resource
// module, framework, COM and common controls, the application module, the
// run, and the teardown in reverse order of what was started.
#pragma once

namespace tovemo {

// The process exit code: 0 when another instance runs; 1 when the program
// cannot start (no resource module, no framework, no application module,
// a failed start-up); else the code of WM_QUIT.
int ProgramEntry(int showState);

}  // namespace tovemo
