// Start-up and shutdown of the framework inside the calling process.
#pragma once

#include "kel/component_manager.h"
#include "kel/components.h"

struct qvIDirectoryProvider;

// Starts the framework on the calling thread, which becomes the main thread.
// `serviceManager` (may be null) receives the manager's qvIServiceManager
// with one reference owned by the caller; `binDirectory` names the program
// folder (null: the running program's); `provider` adds directory keys;
// `staticModules` lists modules linked into the program. A second call
// without KEL_Shutdown fails with 0x80004005.
KEL_API(qvresult) KEL_Init(qvIServiceManager** serviceManager, qvIFile* binDirectory,
                           qvIDirectoryProvider* provider, const qvStaticModule* staticModules,
                           uint32 staticModuleCount);

// Takes the framework down on the main thread; releases `serviceManager`
// (may be null). Threads started with KEL_StartThread must be joined first.
// Always 0.
KEL_API(qvresult) KEL_Shutdown(qvIServiceManager* serviceManager);
