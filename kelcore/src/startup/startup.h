// The framework's start-up and shutdown sequences behind KEL_Init and
// KEL_Shutdown; the default start-up runs the same sequence with no
// arguments.
#pragma once

#include "kel/init.h"

namespace kelcore {

// From the shutting-down flag on (the runtime layer is already running).
qvresult Startup(qvIServiceManager** serviceManager, qvIFile* binDirectory,
                 qvIDirectoryProvider* provider, const qvStaticModule* staticModules,
                 uint32 staticModuleCount);
void Shutdown(qvIServiceManager* serviceManager);

}  // namespace kelcore
